# The fixture machine the end-to-end runs happen on (Tests/EndToEnd/machine/): a stub for each
# macOS tool the agent runs (bin/, first on the PATH of the programs agent_start runs, and also at
# the root-mapped path of each tool the code names by its absolute path), the files of root/ (the
# printing system's configuration, launchd property lists) copied below the test root, and "dev/mem",
# a physical-memory image of Tests/Fixtures/smbios/typical-2.7.dump.bin made by the probe's
# smbios-image. Source it after harness.sh, once harness_init has made the root:
#   machine_init PROBE [SERIAL]   lays the machine out below $H_ROOT (SERIAL replaces the image's
#                                 serials, so that the machine has a hardware hash of its own)
#   machine_misses                the calls no stub knew, one line each ("" when none)
#   machine_calls TOOL            the recorded calls of one stub, oldest first, one line each: the
#                                 arguments separated by blanks
# Paths: $MACHINE_BIN (the stubs), $MACHINE_RECORDS (calls/ with one NUL-separated argv per call, and
# the "misses" file), $MACHINE_DUMP (the dump the image holds); $MACHINE_STUB and $MACHINE_FIXTURES
# spare each call the search for its own folder.
machine_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
MACHINE_DUMP=$machine_here/../Fixtures/smbios/typical-2.7.dump.bin
# The tools the agent names by their absolute macOS path: each one's stub sits there below the root.
MACHINE_ABSOLUTE_TOOLS=(
  /usr/sbin/system_profiler
  /usr/sbin/netstat
  /usr/sbin/installer
  /usr/bin/hdiutil
  /System/Library/CoreServices/RemoteManagement/ARDAgent.app/Contents/Resources/kickstart
)

machine_init() {
  local probe=$1 serial=${2:-} path
  MACHINE_BIN=$machine_here/machine/bin
  MACHINE_RECORDS=$H_ROOT/machine
  # The user program (another account) runs stubs too: every account may record.
  mkdir -p "$MACHINE_RECORDS/calls" "$MACHINE_RECORDS/probe-root" "$H_ROOT/dev"
  chmod 1777 "$MACHINE_RECORDS" "$MACHINE_RECORDS/calls"
  : > "$MACHINE_RECORDS/misses"
  chmod 0666 "$MACHINE_RECORDS/misses"
  cp -R "$machine_here/machine/root/." "$H_ROOT/"
  # The probe logs below a root of its own, never into the service's log.
  KORVEL_ROOT=$MACHINE_RECORDS/probe-root "$probe" smbios-image "$MACHINE_DUMP" "$H_ROOT/dev/mem" \
    ${serial:+--serial "$serial"} || { echo "machine_init: no physical-memory image" >&2; return 1; }
  for path in "${MACHINE_ABSOLUTE_TOOLS[@]}"; do
    mkdir -p "$H_ROOT${path%/*}"
    ln -sfn "$MACHINE_BIN/${path##*/}" "$H_ROOT$path"
  done
  MACHINE_STUB=$machine_here/machine/stub.sh
  MACHINE_FIXTURES=$(cd "$machine_here/../Fixtures/tools" && pwd)
  export MACHINE_BIN MACHINE_RECORDS MACHINE_DUMP MACHINE_STUB MACHINE_FIXTURES
}

machine_misses() { cat "$MACHINE_RECORDS/misses" 2> /dev/null; }

machine_calls() {
  local call
  for call in "$MACHINE_RECORDS"/calls/*-"$1"; do
    [ -f "$call" ] || continue
    tr '\0' ' ' < "$call" | sed "s/^$1 //; s/ \$//"
    echo
  done
}
