#!/usr/bin/env bash
# The application shell and the one-shot inventory mode, seen from outside: the service program's
# entry over the core's doubles (nuclix_service_doubles), each run in a copy of the bin folder under
# a root of its own, inside a PID namespace. Usage: service_shell_test.sh BIN_FOLDER MODULE_FIXTURES [valgrind]
set -uo pipefail
bin=$1 fixtures=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/../EndToEnd/harness.sh"
. "$(dirname "$0")/service_test_lib.sh"

fresh() {
  case_name=$1
  harness_init "$bin" nuclix_service_doubles ${2:+"$2"}
  log=$H_LOG
}
fixture_one=$fixtures/Korvel.Agent.FixtureOne.Library.so
inventory_log() { echo "$H_SERVICE/logs/TabuloInventory.log"; }
user_level() { mkdir -p "$HOME/Korvel/Korvel AGENT 9/logs"; printf '%s' "$1" > "$HOME/Korvel/Korvel AGENT 9/logs/LogLevel.log"; }

if [ "${3:-}" = valgrind ]; then
  # One owner of the application object: the one-shot mode's normal end has no invalid access and
  # loses no memory.
  fresh "one-shot mode under valgrind" "$fixture_one"
  harness_config
  user_level 5
  log=$(inventory_log)
  H_RUNNER="valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite --suppressions=$here/valgrind.supp --log-file=$H_ROOT/valgrind.txt" \
    harness_run 280 'agent_run tabulo-inventory-mode; agent_wait 240'
  [ "$(harness_status)" = 0 ] || fail "status $(harness_status); valgrind: $(head -c 3000 "$H_ROOT/valgrind.txt")"
  has "INVENTORY IS ON FILE SYSTEM" || fail "the run did not reach its end"
  finish "service shell (valgrind)"
fi

# --- the application shell of the service mode

fresh "service mode ends on SIGTERM while its start waits for the first registration"
harness_config
harness_run 90 'agent_start service-nosvc
  wait_for_line "Register refused by server" || echo "never reached the first registration" >&2
  agent_stop 20'
[ "$(harness_status)" = 255 ] || fail "status $(harness_status), not 255"
[ "$(count 'Starting Korvel NUCLIX Agent *$')" = 1 ] || fail "the start line is not there once"
[ "$(line_of 'Double CreateConfigurationManager')" -gt 0 ] &&
  [ "$(line_of 'Double CreateConfigurationManager')" -lt "$(line_of 'Starting Korvel NUCLIX Agent *$')" ] ||
  fail "the start line is not after the core's construction"
[ "$(tail -n 1 "$log")" = "$rule" ] || fail "the log does not end with the rule"
tail -n 2 "$log" | head -n 1 | grep -q "INF .*Normal exit. Last message." || fail "no last message before the rule"
[ "$(line_of 'About to exit due to SIGTERM')" -gt "$(line_of 'Starting Korvel NUCLIX Agent *$')" ] ||
  fail "no SIGTERM line after the start"

fresh "service mode ends on SIGINT with status 0"
harness_config
harness_run 90 'agent_start service-nosvc
  wait_for_line "Register refused by server" || echo "never reached the first registration" >&2
  agent_signal INT; agent_wait 20'
[ "$(harness_status)" = 0 ] || fail "status $(harness_status), not 0"
has "Caught SIGINT" || fail "no SIGINT line"
[ "$(tail -n 1 "$log")" = "$rule" ] && tail -n 2 "$log" | grep -q "Normal exit. Last message." ||
  fail "the log does not end with the last message"

# --- the one-shot inventory mode

fresh "one-shot mode: inventory on file and its upload" "$fixture_one"
harness_config
user_level 5
harness_run 90 'agent_run tabulo-inventory-mode
  H_WORK=$H_ROOT/work-second agent_run tabulo-inventory-mode'
log=$(inventory_log)
[ "$(harness_status)" = 0 ] || fail "status $(harness_status), not 0"
has "First message from Korvel.Agent.NuclixService" "$H_USER_LOG" || fail "the first lines are not in the user log"
has "Starting Korvel NUCLIX Agent TabuloInventory mode" || fail "no start line in TabuloInventory.log"
has "First message" && fail "the first lines went to TabuloInventory.log"
[ -f "$H_WORK/TabuloInventory.dat" ] && [ -f "$H_ROOT/work-second/TabuloInventory.dat" ] ||
  fail "not one database in each working folder"
[ -e "$H_SERVICE/data/Agent.9.25.1.0.sqlite3" ] && fail "the service's database was created"
[ -f "$H_SERVICE/out/fixture-1.jsontabulo" ] || fail "no inventory document in the out folder"
has "DBG .*INVENTORY IS ON FILE SYSTEM" || fail "no DBG line of the inventory on file"
has "Double CreateCommunicationSystem mode 1" || fail "the communication system is not a user one"
[ "$(count 'FakeClientManager SetFileExtensionListToUpload \[\.jsontabulo\] *$')" = 2 ] ||
  fail "the upload double did not get [.jsontabulo] once a run"
[ "$(count 'FakeClientManager SendFilesInOutFolder')" = 2 ] || fail "not one upload run a run"

fresh "one-shot mode without the asset-inventory library"
harness_config
user_level 5
harness_run 60 'agent_run tabulo-inventory-mode'
log=$(inventory_log)
[ "$(harness_status)" = 0 ] || fail "status $(harness_status), not 0"
has "DBG .*Error generating TabuloInventory" && has "DBG .*TABULO\(1\) module is not loaded" || fail "no error of the run"
has "FakeClientManager" && fail "an upload was asked for"

fresh "one-shot mode without agent.config" "$fixture_one"
harness_run 60 'agent_run tabulo-inventory-mode'
log=$(inventory_log)
[ "$(harness_status)" = 255 ] || fail "status $(harness_status), not 255"
has "UNABLE TO FIND CONFIGURATION FILE" || fail "no refusal"
has "Library found" && fail "a module library was loaded"

fresh "one-shot mode ends on SIGTERM during its run" "$fixture_one"
harness_config
touch "$H_WORK/hold-upload"
harness_run 90 'agent_start tabulo-inventory-mode
  wait_for_line "FakeClientManager SendFilesInOutFolder" "$H_SERVICE/logs/TabuloInventory.log" || echo "no upload" >&2
  agent_stop 10'
log=$(inventory_log)
[ "$(harness_status)" = 143 ] || fail "status $(harness_status), not the end by SIGTERM (143)"

finish "service shell"
