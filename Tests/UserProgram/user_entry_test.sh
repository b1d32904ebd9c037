#!/usr/bin/env bash
# The user program's entry, seen from outside: each case runs a copy of the bin folder under a root
# of its own, in a PID namespace, as the account 65534 unless it says root. The last case runs the
# service beside it and an Xvfb of its own: the user program registers with the service over IPC.
# Usage: user_entry_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../EndToEnd/harness.sh"
. "$here/../ServiceProgram/service_test_lib.sh"
. "$here/../Support/xvfb.sh"
. "$here/user_program_lib.sh"
user=Korvel.Agent.NuclixService.User
export NO_AT_BRIDGE=1
profile='{"profile":"42","communication":{"port":"9025"}}'

# One fresh copy per case, reachable and runnable by 65534, its HOME owned by 65534.
fresh() {
  case_name=$1
  harness_init "$bin" "$user" Korvel.Agent.NuclixService
  user_copy_open
  log=$H_USER_LOG
  export H_RUNNER="setpriv --reuid=65534 --regid=65534 --clear-groups"
}
run() { harness_run 60 "agent_run $(printf '%q ' "$@")"; }

fresh "as root"
export H_RUNNER=
user_copy "$profile"
harness_config
run user-mode
[ "$(harness_status)" = 255 ] || fail "status $(harness_status), not 255"
grep -q "ERR .*Cannot run User as root" "$log" || fail "no refusal"
[ "$(grep -c 'ERR ' "$log")" = 1 ] || fail "more than the one error line"
has "Create CoreBase as User" && fail "a core was built"

while IFS='|' read -r name content; do
  fresh "$name"
  harness_config
  [ "$content" = absent ] || user_copy "$content"
  run user-mode
  [ "$(harness_status)" = 255 ] || fail "status $(harness_status), not 255"
  grep -q "ERR .*Configuration is empty. Might not be downloaded yet." "$log" || fail "no refusal"
  has "Create CoreBase as User" && fail "a core was built"
done <<'CASES'
no agent_config.bin|absent
an empty user copy|
CASES

fresh "no agent.config"
user_copy "$profile"
run user-mode
[ "$(harness_status)" = 255 ] || fail "status $(harness_status), not 255"
grep -q "ERR .*UNABLE TO FIND CONFIGURATION FILE" "$log" || fail "no refusal"

for mode in "" service-nosvc tabulo-inventory-mode; do
  fresh "mode '$mode' is not served"
  # Run as root: these modes log into the service's folders (the inventory mode into the user's).
  export H_RUNNER=
  log=$H_LOG
  [ "$mode" = tabulo-inventory-mode ] && log=$H_USER_LOG
  user_copy "$profile"
  harness_config
  if [ -n "$mode" ]; then run "$mode"; else run; fi
  [ "$(harness_status)" = 0 ] || fail "status $(harness_status), not 0"
  has "First message from" || fail "no first message"
  has "CoreBase" && fail "a core was built"
done

fresh "beside the service, under Xvfb"
user_copy "$profile"
harness_config
xvfb_start || fail "no Xvfb"
harness_run 90 '
set -u
H_RUNNER= H_PROGRAM=Korvel.Agent.NuclixService agent_start service-nosvc
service=$AGENT_PID
tenths=0
until [ -S "$KORVEL_ROOT/var/run/korvel-ipc/KORVEL_IPC_Q_REGISTER" ] || [ $tenths -ge 300 ]; do sleep 0.1; tenths=$((tenths + 1)); done
agent_start user-mode
wait_for_line "NUCLIX Agent starting" "$H_USER_LOG" 30
wait_for_line "Open IPC queues successful" "$H_USER_LOG" 30 || echo "no IPC connection" > "$H_ROOT/failed"
wait_for_line "New message in KORVEL_IPC_Q_REGISTER queue, usid=" "$H_LOG" 10 || echo "no registration" >> "$H_ROOT/failed"
agent_stop 10
kill -TERM $service; wait $service
'
xvfb_stop
[ -e "$H_ROOT/failed" ] && fail "$(cat "$H_ROOT/failed")"
[ "$(harness_status)" = 255 ] || fail "status $(harness_status), not 255"
has "Starting Korvel NUCLIX Agent User mode" || fail "no start line"
has "Create CoreBase as User" || fail "no user core"
has "About to exit due to SIGTERM" || fail "no SIGTERM line"
finish "user program entry"
