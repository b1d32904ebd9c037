#!/usr/bin/env bash
# End-to-end step "user process": the service and, beside it in the same PID namespace and under
# the same root (which holds the IPC queues), the user program as the account 65534 on an Xvfb of the step's
# own, with a profile that shows the tray icon. The user program registers with the service,
# starts the tray process (the service program in its "agent-icon" mode) with a description only
# it can read, and keeps its module tables in a database of its own; the service database stays
# root's alone.
# Usage: user_process_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/../ServiceProgram/service_test_lib.sh"
. "$here/../Support/xvfb.sh"
. "$here/../UserProgram/user_program_lib.sh"
failures=0
case_name="user process"
export NO_AT_BRIDGE=1

harness_init "$bin" Korvel.Agent.NuclixService.User Korvel.Agent.NuclixService \
  Korvel.Agent.Tabulo.Library.so Korvel.Agent.Meterix.Library.so || exit 1
user_copy_open
user_copy '{"profile":"42","showIcon":true,"communication":{"port":"9025"}}'
harness_config
log=$H_USER_LOG
user_data="$HOME/Korvel/Korvel AGENT 9/data/Agent.9.25.1.0.sqlite3"
service_data="$H_SERVICE/data/Agent.9.25.1.0.sqlite3"
xvfb_start || { echo "no Xvfb"; exit 1; }

harness_run 150 '
set -u
H_RUNNER= H_PROGRAM=Korvel.Agent.NuclixService agent_start service-nosvc
service=$AGENT_PID
tenths=0
until [ -S "$KORVEL_ROOT/var/run/korvel-ipc/KORVEL_IPC_Q_REGISTER" ] || [ $tenths -ge 300 ]; do sleep 0.1; tenths=$((tenths + 1)); done
H_RUNNER="setpriv --reuid=65534 --regid=65534 --clear-groups" agent_start user-mode
wait_for_line "New message in KORVEL_IPC_Q_REGISTER queue, usid=" "$H_LOG" 30 || echo "no registration" >> "$H_ROOT/failed"
# The tray process comes after the two modules initialised, about 10 s after the start.
tenths=0
until ps -u 65534 -o args= | grep -q "agent-icon" || [ $tenths -ge 600 ]; do sleep 0.1; tenths=$((tenths + 1)); done
ps -u 65534 -o args= | grep "agent-icon" | grep -v grep > "$H_ROOT/tray"
# The description as the tray process got it (the user program may remove it when it ends).
file=$(sed -n "s/.*--file=\(.*\) --port=.*/\1/p" "$H_ROOT/tray" | head -1)
if [ -n "$file" ]; then
  stat -c "%u %a" "$file" "$(dirname "$file")" > "$H_ROOT/tray-files" 2>&1
fi
agent_stop 10
kill -TERM $service; wait $service
'
xvfb_stop

[ -e "$H_ROOT/failed" ] && fail "$(cat "$H_ROOT/failed")"
has "NUCLIX User started" || fail "the user core did not finish its start"
# One tray process of 65534: the service program beside it, its private description, port + 1.
description="$HOME/Korvel/Korvel AGENT 9/temp/com.korvel.agent9.Agent-"
[ "$(wc -l < "$H_ROOT/tray")" = 1 ] || fail "tray processes: $(cat "$H_ROOT/tray")"
case $(cat "$H_ROOT/tray") in
  "$H_BIN/Korvel.Agent.NuclixService agent-icon --file=$description"[0-9]*" --port=9026") ;;
  *) fail "tray process: $(cat "$H_ROOT/tray")" ;;
esac
[ "$(cat "$H_ROOT/tray-files" 2> /dev/null | paste -sd,)" = "65534 600,65534 700" ] ||
  fail "description and its folder: $(cat "$H_ROOT/tray-files" 2> /dev/null)"
# The user's own database with the module tables; the service's stays root's and unopened by it.
[ "$(stat -c '%u %a' "$user_data" 2>&1)" = "65534 600" ] || fail "user database: $(stat -c '%u %a' "$user_data" 2>&1)"
tables=$(sqlite3 "$user_data" "SELECT count(*) FROM sqlite_master WHERE type='table';" 2>&1)
[ "${tables:-0}" -gt 0 ] 2> /dev/null || fail "no tables in the user database: $tables"
[ "$(stat -c '%u %a' "$service_data" 2>&1)" = "0 600" ] || fail "service database: $(stat -c '%u %a' "$service_data" 2>&1)"
has "$H_SERVICE/data" && fail "the user program named the service database folder"
finish "user process"
