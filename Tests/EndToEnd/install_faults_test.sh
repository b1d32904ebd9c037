#!/usr/bin/env bash
# What the installed run's steps do with bad input, without a service run: an install script that
# fails or refuses its arguments gives its exit status through the installer, leaves "version.txt"
# as it was, and the install step fails with the installer's log; a stub of the fixture machine
# records every call's argv (NUL-separated), answers the argument lists it knows with their fixture
# and turns any other into a "misses" line and a failure.
# Usage: install_faults_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/install.sh"
. "$here/machine.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# new_root: a root of its own with the bundle's "agent.config" in $config.
new_root() {
  harness_init "$bin" || exit 1
  config=$H_ROOT/bundle.config
  printf '%s\n' '<?xml version="1.0" encoding="utf-8"?>' \
    '<Configuration><communication port="9026" registerPeriod="60"><serverAddress><url>http://127.0.0.1:9/bundle</url></serverAddress></communication><profile id="1"/></Configuration>' \
    > "$config"
}

# A payload without the service program: the script ends with 1, the earlier version stays.
new_root
install_bundle "$bin" "$config" || exit 1
rm "$INSTALL_BUNDLE/Contents/Resources/payload/Korvel.Agent.NuclixService"
mkdir -p "$H_ROOT/opt/local/korvel"
printf '9.25.1' > "$H_ROOT/opt/local/korvel/version.txt"
status=0
install_run "http://127.0.0.1:9/node" 7 2> "$H_ROOT/step.err" || status=$?
[ "$status" = 1 ] || fail "a payload without the service program: installer status $status"
[ "$(cat "$H_ROOT/opt/local/korvel/version.txt")" = 9.25.1 ] || fail "version.txt: $(cat "$H_ROOT/opt/local/korvel/version.txt")"
grep -q "The install script ended with status 1" "$INSTALL_LOG" || fail "the installer's log: $(cat "$INSTALL_LOG")"
grep -q "^Command execution result: Installing the agent 9.25.2.2" "$INSTALL_LOG" || fail "no script output in the log"
[ "${KORVEL_CIPHER_MATERIAL:-}" = "$H_ROOT/cipher-material.bin" ] || fail "a failed install switched to the installed material"
grep -q "install_run: the installer ended with status 1" "$H_ROOT/step.err" &&
  grep -q "The install script ended with status 1" "$H_ROOT/step.err" || fail "the step's report: $(cat "$H_ROOT/step.err")"

# A good install, then one from a payload without the shared library.
new_root
status=0
INSTALL_PLUGINS="" install_agent "$bin" "$config" "http://127.0.0.1:9/node" 7 2> "$H_ROOT/step.err" || status=$?
[ "$status" = 0 ] || fail "a good install: status $status: $(cat "$H_ROOT/step.err")"
[ "$(cat "$INSTALL_FOLDER/version.txt")" = 9.25.2.2 ] || fail "the good install's version"
rm "$INSTALL_BUNDLE/Contents/Resources/payload/libKorvel.Agent.Common.so"
printf '9.25.1' > "$INSTALL_FOLDER/version.txt"
status=0
(install_run "http://127.0.0.1:9/node" 7) 2> "$H_ROOT/step2.err" || status=$?
[ "$status" = 1 ] || fail "a payload without the shared library: status $status"
[ "$(cat "$INSTALL_FOLDER/version.txt")" = 9.25.1 ] || fail "version.txt after the second failure"

# Arguments the script refuses (passed through by the installer as they are): status 2, recorded.
status=0
timeout 60 env KORVEL_ROOT="$H_ROOT" KORVEL_TESTING=1 unshare --pid --fork --mount-proc \
  "$INSTALL_BUNDLE/Contents/MacOS/Korvel.Agent.UnixInstaller" --flag "two words" > "$H_ROOT/refused.out" 2>&1 || status=$?
[ "$status" = 2 ] || fail "refused arguments: status $status"
[ "$(tr '\0' '|' < "$H_ROOT/installer-argv")" = "--flag|two words|" ] || fail "argv record: $(tr '\0' '|' < "$H_ROOT/installer-argv")"
[ "$(cat "$INSTALL_FOLDER/version.txt")" = 9.25.1 ] || fail "version.txt after the refusal"

# The stubs: a known argument list gives its fixture, every call is recorded, anything else misses.
new_root
machine_init "$bin/korvel_common_probe" || exit 1
[ "$("$MACHINE_BIN/sw_vers" -productVersion)" = 13.4.1 ] || fail "sw_vers -productVersion"
status=0
"$MACHINE_BIN/sw_vers" -productVersion extra > /dev/null 2>&1 || status=$?
[ "$status" = 64 ] || fail "an unknown argument list: status $status"
status=0
"$H_ROOT/usr/sbin/system_profiler" SPNoSuchDataType "a b" > /dev/null 2>&1 || status=$?
[ "$status" = 64 ] || fail "the root-mapped system_profiler: status $status"
[ "$(machine_misses)" = "$(printf '%s\n' 'sw_vers -productVersion extra' "system_profiler SPNoSuchDataType a\\ b")" ] ||
  fail "misses: $(machine_misses)"
[ "$(machine_calls sw_vers)" = "$(printf '%s\n' -productVersion '-productVersion extra')" ] || fail "calls: $(machine_calls sw_vers)"
record=$(ls "$MACHINE_RECORDS"/calls/*-system_profiler)
[ "$(tr '\0' '|' < "$record")" = "system_profiler|SPNoSuchDataType|a b|" ] || fail "NUL-separated argv: $(tr '\0' '|' < "$record")"
[ "$(stat -c %s "$H_ROOT/dev/mem")" = 1048576 ] || fail "no physical-memory image"

echo "install faults: $failures failure(s)"
[ "$failures" = 0 ]
