# Common set-up of the probe's shell tests; source it after setting `probe`:
#   probe=$1; . "$(dirname "$0")/../Tools/probe_test_lib.sh"
# Under ctest the launcher (Tests/Support/isolated_test.sh) has already made a root of its own and
# set KORVEL_ROOT, KORVEL_TESTING and HOME; run by hand, the script makes and removes its own.
# Gives: root, service (the service layout), log (the service log), fail MESSAGE, and
# probe_on_exit COMMAND (runs COMMAND before the own root goes away).
if [ -z "${KORVEL_ROOT:-}" ]; then
  KORVEL_ROOT=$(mktemp -d)
  probe_own_root=$KORVEL_ROOT
  export HOME=$KORVEL_ROOT/home/tester
  mkdir -p "$HOME"
fi
export KORVEL_ROOT KORVEL_TESTING=1 LC_ALL=C
unset KORVEL_CIPHER_MATERIAL
root=$KORVEL_ROOT
service="$root/etc/Korvel/Korvel AGENT 9"
log="$service/logs/Korvel.Agent.log"

probe_exit_commands=()
probe_on_exit() { probe_exit_commands+=("$1"); }
probe_cleanup() {
  local command
  for command in "${probe_exit_commands[@]}"; do eval "$command" || true; done
  [ -z "${probe_own_root:-}" ] || rm -rf "$probe_own_root"
}
trap probe_cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# probe_bin_copy MATERIAL: installs the cipher material as the agent's key file and copies the probe
# with the shared library into $root/bin, run from there as the programs are; sets bin_probe.
probe_bin_copy() {
  mkdir -p "$root/etc/Korvel" "$root/bin" "$root/work"
  install -m 600 "$1" "$root/etc/Korvel/agent-cipher.key"
  cp "$probe" "$(dirname "$probe")/libKorvel.Agent.Common.so" "$root/bin/"
  bin_probe=$root/bin/$(basename "$probe")
}

# probe_agent_kdf: the agent cipher's key and IV (hexadecimal, 64 and 32 digits) derived with openssl
# from the installed material, printed as one 96-digit text.
probe_agent_kdf() {
  local material=$root/etc/Korvel/agent-cipher.key
  openssl kdf -keylen 48 -kdfopt digest:SHA1 -kdfopt hexpass:"$(head -c 100 "$material" | od -An -v -tx1 | tr -d ' \n')" \
    -kdfopt hexsalt:"$(tail -c 10 "$material" | od -An -v -tx1 | tr -d ' \n')" -kdfopt iter:1000 PBKDF2 | tr -d ':'
}
