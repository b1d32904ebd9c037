#!/usr/bin/env bash
# "Remote control": the service with the remote-support plug-in, product 30 enabled by the profile
# (scenario remote_control.json). Three pushed notices of pending tasks for product 30, each sent once
# the previous one's task is done and over 3 s after it; the stand-in hands out one task per fetch:
#  - task 77, a session without consent ("Authorize" "FALSE", token T): the server gets the result of
#    77 with "status" "2", whose Base64 "response" decodes to the session with "response" "1" and the
#    password made from T (its first and last four characters); the kickstart recorder saw that
#    password as the one last argument of a password run, then a restart;
#  - task 78, a session that needs consent: nobody sits at the console here, so the server gets "8"
#    "Unable to send authorization request to user";
#  - task 79, a 30001: the kickstart recorder then sees another random 8-character password.
# After the run: neither token nor password in any of the agent's logs (plain or inside a Base64
# run), "OUTPUT_MQ" empty, and no stored schedule parameter holds a token.
# The kickstart tool is a recorder under the test root (one file per run, argv NUL-separated).
# With E2E_MQTT=0 in the environment the step is left out.
# Usage: remote_control_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/peers.sh"
. "$here/whole_run.sh"
# The tokens of the scenario's tasks 77 and 78 and the password made from the first.
TOKEN=Zq7mT0kenW4xY9pR
TOKEN2=Hb3vSec0ndTkn8Lw
PASSWORD=Zq7mY9pR

# Every task of the step comes from a pushed notice.
if [ "${E2E_MQTT:-1}" != 1 ]; then
  echo "left out (E2E_MQTT=0): the step needs the agent subscribed over MQTT"
  exit 0
fi
WR_PLUGIN="Korvel.Agent.Helvio.Library.so"
whole_run_init "$bin" "$here/../Peers/scenarios/remote_control.json" || { echo "FAIL: the peers did not start"; exit 1; }
trap wr_finish EXIT
runs=$H_ROOT/kickstart-runs
tool="$H_ROOT/System/Library/CoreServices/RemoteManagement/ARDAgent.app/Contents/Resources/kickstart"
mkdir -p "$runs" "$(dirname "$tool")"
cat > "$tool" <<SH
#!/bin/sh
printf '%s\0' "\$@" > "$runs/\$(date +%s%N).\$\$"
SH
chmod 755 "$tool"

# The kickstart runs so far, one line each: the arguments separated by blanks.
kickstart_runs() {
  /usr/bin/python3 - "$runs" <<'PY'
import os, sys
folder = sys.argv[1]
for name in sorted(os.listdir(folder), key=lambda n: int(n.split(".")[0])):
    with open(os.path.join(folder, name), "rb") as run:
        print(" ".join(part.decode("utf-8", "replace") for part in run.read().split(b"\0")[:-1]))
PY
}
# The messages of product 30's action 2 the stand-in got (results and statuses), decoded, one a line.
results() { e2e_log results 30; }
publish() {
  mosquitto_pub -h 127.0.0.1 -p "$MQTT_PORT" -q 1 -t "$WR_TOPIC" -m \
    '{"type":32027,"value":30,"status":0,"data":{"actionCode":32027,"applicationCode":30,"taskName":"Pending tasks","parameters":{},"schedule":{"delay":0}}}'
  published=$SECONDS
}
# The task's messages, each followed by its "response" decoded.
decoded_for() {
  results | grep "\"id\":\"$1\"" | /usr/bin/python3 -c 'import base64, json, sys
for line in sys.stdin:
    message = json.loads(line)
    print(line.strip(), base64.b64decode(message.get("response", "")).decode("utf-8", "replace"))'
}
# True when one of the task's messages holds the text (in it or in its decoded "response").
result_for() { decoded_for "$1" | grep -qF -- "$2"; }
fetches() { [ "$(e2e_log count '"actionCode":"1","applicationCode":"30"' 2> /dev/null)" -ge "$1" ]; }
since_publish() { while [ $((SECONDS - published)) -le 3 ]; do sleep 0.2; done; }
e2e_log() { /usr/bin/python3 "$here/stand_in_log.py" "$STAND_IN_LOG" "$@"; }
logged() { grep -aq -- "$1" "$H_LOG"; }

whole_run_start 300 || { echo "FAIL: the service did not start"; exit 1; }
wait_until 120 test -s "$WR_DATA/guid.bin" || { wr_fail "the agent did not register within 120 s"; exit 1; }
wait_until 60 wr_subscribed || { wr_fail "the agent did not subscribe over MQTT within 60 s"; exit 1; }
wait_until 30 logged "HELVIO Service application created" || { wr_fail "the remote-support module was not created"; exit 1; }
sleep 2

# Task 77: no consent needed.
publish
wait_until 60 result_for 77 '"status":"2"' || wr_fail "no result for task 77"
wait_until 30 fetches 2 || wr_fail "the first fetch did not end"
session_ended=$SECONDS
/usr/bin/python3 - "$(results | grep '"id":"77"' | head -1)" "$PASSWORD" <<'PY' || WR_FAILURES=$((WR_FAILURES + 1))
import base64, json, sys
result = json.loads(sys.argv[1])
session = json.loads(base64.b64decode(result["response"]))
want = {"requiresAuthorization": "false", "response": "1", "requestId": "77", "password": sys.argv[2], "port": "5900"}
wrong = {key: session.get(key) for key in want if session.get(key) != want[key]}
if result.get("status") != "2" or wrong:
    print("FAIL: task 77's result %r, session %r" % (result.get("status"), wrong)); sys.exit(1)
PY
password_runs() { kickstart_runs | grep -c -- "-setvncpw -vncpw $1\$"; }
[ "$(password_runs "$PASSWORD")" = 1 ] || wr_fail "the kickstart recorder did not see the session password once as the last argument"
kickstart_runs | grep -A1 -- "-vncpw $PASSWORD\$" | tail -1 | grep -qx -- "-restart -agent -console" ||
  wr_fail "no restart after the session password: $(kickstart_runs | tr '\n' '|')"

# Task 78: consent needed, and nobody at the console (after the first session's end, 3 s after its
# result).
since_publish
while [ $((SECONDS - session_ended)) -le 4 ]; do sleep 0.2; done
publish
wait_until 60 result_for 78 "Unable to send authorization request to user" ||
  wr_fail "task 78 got no \"Unable to send authorization request to user\": $(decoded_for 78)"
[ "$(results | grep -c '"id":"78"')" = 1 ] && results | grep '"id":"78"' | grep -q '"status":"8"' ||
  wr_fail "task 78 did not get one status 8: $(decoded_for 78)"
wait_until 30 fetches 4 || wr_fail "the second fetch did not end"

# Task 79: the session is stopped and the password changed.
since_publish
before=$(kickstart_runs | wc -l)
publish
new_password() {
  kickstart_runs | tail -n +"$((before + 1))" | grep -- "-setvncpw -vncpw " | awk '{ print $NF }' |
    grep -Eqx '.{8}' && ! kickstart_runs | tail -n +"$((before + 1))" | grep -q -- "-vncpw $PASSWORD\$"
}
wait_until 60 new_password || wr_fail "no other 8-character password after 30001: $(kickstart_runs | tail -n +"$((before + 1))" | tr '\n' '|')"
wait_until 30 fetches 6 || wr_fail "the third fetch did not end"
wait_until 30 logged "Stopping remote control session" || wr_fail "30001 did not run"
queue_empty() { [ "$(wr_sql "SELECT COUNT(*) FROM OUTPUT_MQ;")" = 0 ]; }
wait_until 60 queue_empty || wr_fail "OUTPUT_MQ still holds $(wr_sql "SELECT COUNT(*) FROM OUTPUT_MQ;") message(s)"
sleep 2
whole_run_stop

# The secrets: in no log of the agent (plain, or inside any Base64 run), in no stored schedule parameter.
/usr/bin/python3 "$here/log_secrets.py" "$H_ROOT" "$TOKEN" "$TOKEN2" "$PASSWORD" || WR_FAILURES=$((WR_FAILURES + 1))
/usr/bin/python3 - "$WR_DB" "$TOKEN" "$TOKEN2" <<'PY' || WR_FAILURES=$((WR_FAILURES + 1))
import base64, sqlite3, sys
forms = []
for token in sys.argv[2:]:
    forms += [token.encode(e) for e in ("utf-8", "utf-16-le", "utf-32-le")] + [base64.b64encode(token.encode())]
rows = sqlite3.connect(sys.argv[1], timeout=5).execute("SELECT * FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS").fetchall()
held = [row for row in rows if any(form in (cell.encode() if isinstance(cell, str) else cell or b"")
                                   for cell in row if isinstance(cell, (str, bytes)) for form in forms)]
if held:
    print("FAIL: stored schedule parameters hold a token: %r" % held); sys.exit(1)
PY
[ "$(wr_sql "SELECT COUNT(*) FROM OUTPUT_MQ;")" = 0 ] || wr_fail "OUTPUT_MQ is not empty after the stop"

echo "remote control: $WR_FAILURES failure(s)"
[ $WR_FAILURES = 0 ]
