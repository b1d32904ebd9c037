#!/usr/bin/env bash
# "Remote administration", on the whole run's scenario. Once the agent is registered, tasks of the
# asset-inventory module (product 1) go to "/task" on the agent's port with "Authorization: Bearer
# <GUID>":
#  - 1011 answers the process table's six column names and a row with the service's own pid (the
#    host's ps linked into the bin folder, where the service looks for it under its root);
#  - 1013 type 1 as "nobody" writes 65534 into a folder every user can reach, the service's own ids
#    stay root's ("Uid:" 0 0 0 0), and the stand-in gets the task's statuses 7, then 2;
#  - 1070 with a wrong GUID makes the stand-in get status 8, and the log's refusal line shows neither
#    GUID ("Param=**** Local=****");
#  - 1006 lists a fixture daemon under the root whose Program is the service's own executable as
#    "Running" and a disabled one whose program does not run as "Stopped";
#  - 1024 lists the sessions of a login-records fixture under the root (made with utmpdump);
#  - 1032 with a malformed date answers "taskStatus" "8", and the stand-in gets statuses 7, then 8.
# Nothing here logs out, restarts, shuts down or sets the clock: 1023, 1025, 1026 and a valid 1032
# are never sent.
# Usage: remote_administration_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/peers.sh"
. "$here/whole_run.sh"
# One POST of $H_ROOT/task.json to "/task" with the Bearer GUID: prints the status code, the body
# goes to $H_ROOT/answer.
post_task() {
  curl -s --noproxy '*' -m 60 --cacert "$H_BIN/cert.pem" -o "$H_ROOT/answer" -w '%{http_code}' \
    -H "Content-Type: application/json" -H "Authorization: Bearer $WR_GUID" --data-binary "@$H_ROOT/task.json" \
    "https://127.0.0.1:$WR_REST_PORT/task"
}
# A task of product 1: ID CODE [NAME VALUE]... (values sent Base64-encoded).
write_task() {
  local id=$1 code=$2 parameters="" name value
  shift 2
  while [ $# -ge 2 ]; do
    name=$1 value=$2
    shift 2
    parameters="$parameters${parameters:+,}\"$name\":\"$(printf %s "$value" | base64 -w0)\""
  done
  printf '{"id":%s,"data":{"actionCode":%s,"applicationCode":1,"parameters":{%s},"schedule":{"delay":0}}}' \
    "$id" "$code" "$parameters" > "$H_ROOT/task.json"
}
# The statuses the stand-in got for the task of product 1, in order.
task_statuses() {
  /usr/bin/python3 "$here/whole_run_check.py" posts "$H_ROOT" | awk -v task="$1" '$2 == 1 && $4 == task { print $5 }' |
    paste -sd' '
}

scratch=$(mktemp -d /tmp/korvel-e2e-admin-XXXXXX)
chmod 1777 "$scratch"
finish() { rm -rf "$scratch"; wr_finish; }

whole_run_init "$bin" || { echo "FAIL: the peers did not start"; exit 1; }
trap finish EXIT
ln -s /usr/bin/ps "$H_BIN/ps"
mkdir -p "$H_ROOT/var/run"
/usr/bin/utmpdump -r < "$here/../Fixtures/utmp/sessions.txt" > "$H_ROOT/var/run/utmp" 2> /dev/null ||
  wr_fail "utmpdump could not write the login records"
mkdir -p "$H_ROOT/Library/LaunchDaemons"
/usr/bin/python3 - "$H_ROOT/Library/LaunchDaemons" "$H_BIN/Korvel.Agent.NuclixService" <<'PY' ||
import plistlib, sys
folder, program = sys.argv[1], sys.argv[2]
with open(folder + "/com.korvel.e2e.agent.plist", "wb") as out:
    plistlib.dump({"Label": "com.korvel.e2e.agent", "Program": program}, out)
with open(folder + "/com.korvel.e2e.idle.plist", "wb") as out:
    plistlib.dump({"Label": "com.korvel.e2e.idle", "ProgramArguments": ["/no/such/daemon", "-x"], "Disabled": True}, out)
PY
  wr_fail "python3 could not write the daemon fixtures"
whole_run_start 240 || { echo "FAIL: the service did not start"; exit 1; }
wait_until 120 test -s "$WR_DATA/guid.bin" || { wr_fail "the agent did not register within 120 s"; exit 1; }
wait_until 30 grep -aq "The REST service will be started" "$H_LOG" || wr_fail "the REST service did not start"
listening() { [ "$(post_task)" != 000 ]; }
write_task 1 1011
wait_until 30 listening
service_pid=$(cat "$H_ROOT/wr-started")          # as the service's own namespace sees it
host_pid=$(pgrep -f "^$H_BIN/Korvel.Agent.NuclixService" | head -1)

# 1011: the process table.
write_task 101 1011
code=$(post_task)
if [ "$code" != 200 ]; then
  wr_fail "1011 answered $code: $(head -c 300 "$H_ROOT/answer")"
else
  /usr/bin/python3 - "$H_ROOT/answer" "$service_pid" "$H_BIN" <<'PY' || WR_FAILURES=$((WR_FAILURES + 1))
import base64, json, sys
answer = json.load(open(sys.argv[1], encoding="utf-8"))
names = answer.get("names")
want = ["Pid", "Name", "Path", "Cpu", "Memory", "PercentMemory"]
if names != want:
    print("FAIL: 1011 names %r, not %r" % (names, want)); sys.exit(1)
rows = [[base64.b64decode(cell).decode("utf-8", "replace") for cell in row] for row in answer.get("values") or []]
own = [row for row in rows if row and row[0] == sys.argv[2]]
if len(own) != 1 or own[0][2] != sys.argv[3] + "/Korvel.Agent.NuclixService" or not own[0][4].isdigit():
    print("FAIL: 1011 has no row of the service (pid %s): %r" % (sys.argv[2], rows[:5])); sys.exit(1)
PY
fi

# 1013 type 1 as "nobody".
write_task 102 1013 cmd "id -u > $scratch/uid" type 1 name nobody password "pw-$RANDOM" domain ""
code=$(post_task)
[ "$code" = 200 ] || wr_fail "1013 answered $code: $(head -c 300 "$H_ROOT/answer")"
[ "$(cat "$scratch/uid" 2> /dev/null)" = 65534 ] || wr_fail "1013 as nobody wrote [$(cat "$scratch/uid" 2> /dev/null)]"
[ "$(stat -c %u "$scratch/uid" 2> /dev/null)" = 65534 ] || wr_fail "1013's file is not owned by nobody"
uids=$(awk '/^Uid:/ { print $2, $3, $4, $5 }' "/proc/$host_pid/status" 2> /dev/null)
[ "$uids" = "0 0 0 0" ] || wr_fail "the service's Uid: line is [$uids] (pid $host_pid)"
statuses_102() { [ "$(task_statuses 102)" = "7 2" ]; }
wait_until 60 statuses_102 || wr_fail "task 102's statuses: [$(task_statuses 102)], not [7 2]"

# 1070 with a wrong GUID: refused, status 8, neither GUID in the log.
write_task 103 1070 Guid "$(printf %s "$WR_GUID" | tr a-f A-F)"
code=$(post_task)
[ "$code" = 200 ] || wr_fail "1070 answered $code"
statuses_103() { [ "$(task_statuses 103)" = "8" ]; }
wait_until 60 statuses_103 || wr_fail "task 103's statuses: [$(task_statuses 103)], not [8]"
grep -aq "Uninstall aborted: Untrusted action. parameters validation failed. Param=\*\*\*\* Local=\*\*\*\*" "$H_LOG" ||
  wr_fail "no masked refusal line in the log"
grep -aiq "Param=$WR_GUID" "$H_LOG" && wr_fail "the refusal line shows a GUID"
grep -aq "Starting agent uninstall" "$H_LOG" && wr_fail "the refused uninstall started the script"
kill -0 "$host_pid" 2> /dev/null || wr_fail "the service is gone after the refused uninstall"

# 1006: the daemons, the service's own running.
write_task 106 1006
code=$(post_task)
if [ "$code" != 200 ]; then
  wr_fail "1006 answered $code"
else
  /usr/bin/python3 - "$H_ROOT/answer" "$H_BIN/Korvel.Agent.NuclixService" <<'PY' || WR_FAILURES=$((WR_FAILURES + 1))
import base64, json, sys
answer = json.load(open(sys.argv[1], encoding="utf-8"))
want = ["Name", "DisplayName", "PathName", "Status", "StartMode", "StartName", "Description"]
if answer.get("names") != want:
    print("FAIL: 1006 names %r" % answer.get("names")); sys.exit(1)
rows = [[base64.b64decode(cell).decode("utf-8", "replace") for cell in row] for row in answer.get("values") or []]
expected = [["com.korvel.e2e.agent", "com.korvel.e2e.agent", sys.argv[2], "Running", "Enabled", ""],
            ["com.korvel.e2e.idle", "com.korvel.e2e.idle", "/no/such/daemon", "Stopped", "Disabled", ""]]
if sorted(rows) != expected:
    print("FAIL: 1006 rows %r" % rows); sys.exit(1)
PY
fi

# 1024: the sessions of the login records.
write_task 104 1024
code=$(post_task)
if [ "$code" != 200 ]; then
  wr_fail "1024 answered $code"
else
  /usr/bin/python3 - "$H_ROOT/answer" <<'PY' || WR_FAILURES=$((WR_FAILURES + 1))
import base64, json, sys
answer = json.load(open(sys.argv[1], encoding="utf-8"))
want = ["Id", "Status", "UserName", "DomainName", "ClientName", "StationName", "Type"]
if answer.get("names") != want:
    print("FAIL: 1024 names %r" % answer.get("names")); sys.exit(1)
rows = [[base64.b64decode(cell).decode("utf-8", "replace") for cell in row] for row in answer.get("values") or []]
alice = [row for row in rows if row[0] == "1234" and row[2] == "alice" and row[6] == "pts/1" and row[1] == "1"]
if len(rows) != 6 or not alice:
    print("FAIL: 1024 rows %r" % rows); sys.exit(1)
PY
fi

# 1032 with a malformed date: refused before the clock is touched.
write_task 105 1032 date 2024-02-29
code=$(post_task)
[ "$code" = 200 ] || wr_fail "1032 answered $code"
grep -q '"taskStatus":"8"' "$H_ROOT/answer" || wr_fail "1032 answered $(head -c 300 "$H_ROOT/answer")"
statuses_105() { [ "$(task_statuses 105)" = "7 8" ]; }
wait_until 60 statuses_105 || wr_fail "task 105's statuses: [$(task_statuses 105)], not [7 8]"

whole_run_stop
echo "remote administration: $WR_FAILURES failure(s)"
[ $WR_FAILURES = 0 ]
