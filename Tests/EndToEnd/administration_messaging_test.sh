#!/usr/bin/env bash
# "Administration and messaging", on the whole run's scenario (the enrollment answers type 1 with the
# test's mosquitto). Once the agent is registered:
#  - mosquitto logs it (client id: the GUID of data/guid.bin) subscribed to the enrollment's topic;
#  - "/task" on the agent's port answers 401 with an empty body without the header, and a 504 task
#    sent with "Authorization: Bearer <GUID>" by 200 and "taskStatus":"2", after which the stand-in
#    sees one more registration;
#  - a core task 32032 ("LogsRequest", request "R1") published on the topic makes the agent upload
#    "R1_<size>.zipcore" (with the outbox's suffix), which decrypts with the test material and unzips to the service's logs,
#    none of which holds a secret of the run (the registration token, a secret task parameter); the
#    task's statuses (message type 4) reach the stand-in as 7, then 2;
#  - the same task with a date 60 s ahead, published before a stop, is stored and runs after the next
#    start ("R2_<size>.zipcore"), and that start loads the stored schedules of 32032 and 32021.
# Usage: administration_messaging_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/peers.sh"
. "$here/whole_run.sh"
registrations() { wr_requests | awk '$1 == "POST" && $2 == "/node2/CommunicationNodeV2/register"' | wc -l; }
# One POST to "/task": prints the status code, the body goes to $H_ROOT/answer.
post_task() {
  curl -s --noproxy '*' -m 20 --cacert "$H_BIN/cert.pem" -o "$H_ROOT/answer" -w '%{http_code}' \
    -H "Content-Type: application/json" "$@" --data-binary "@$H_ROOT/task.json" \
    "https://127.0.0.1:$WR_REST_PORT/task"
}
logs_statuses() {
  /usr/bin/python3 "$here/whole_run_check.py" posts "$H_ROOT" | awk '$2 == 0 && $3 == 4 && $4 == 91 { print $5 }' | paste -sd' '
}
# The outbox adds its own suffix to the name the action gives the file ("R1_<size>.zipcore").
upload_named() { /usr/bin/python3 "$here/whole_run_check.py" uploads "$H_ROOT" | awk '$2 ~ /^R1_[0-9]+\.zipcore/'; }

whole_run_init "$bin" || { echo "FAIL: the peers did not start"; exit 1; }
trap wr_finish EXIT
# The service's lifetime is only a safety net for a step that is killed: it covers the step's own bound
# (ctest's 480 s), for the waits until the stop below add up to more than 400 s on a slow machine, and
# a service ended by its lifetime in the middle of them looks like a task that never ran.
whole_run_start 480 || { echo "FAIL: the service did not start"; exit 1; }
wait_until 120 test -s "$WR_DATA/guid.bin" || { wr_fail "the agent did not register within 120 s"; exit 1; }
guid=$(cat "$WR_DATA/guid.bin")
[ "$guid" = "$WR_GUID" ] || wr_fail "data/guid.bin holds \"$guid\", the stand-in issued $WR_GUID"

# The messaging channel: the GUID is the client id, subscribed to the enrollment answer's topic.
wait_until 60 wr_subscribed || wr_fail "mosquitto shows no subscription of $guid to $WR_TOPIC"
grep -aq "New client connected from 127.0.0.1:[0-9]* as $guid" "$MQTT_LOG" || wr_fail "mosquitto shows no client $guid"

# Remote administration over "/task". The secret parameter is never logged; it is looked for in the
# collected logs below.
rest_secret=rest-secret-$RANDOM$RANDOM
printf '{"id":5,"data":{"actionCode":504,"applicationCode":0,"parameters":{"Password":"%s"},"schedule":{"delay":0}}}' \
  "$(printf %s "$rest_secret" | base64)" > "$H_ROOT/task.json"
# Without the header: 401 and an empty body (asked until the listener is up).
wait_until 30 grep -aq "The REST service will be started" "$H_LOG" || wr_fail "the REST service did not start"
listening() { [ "$(post_task)" != 000 ]; }
wait_until 30 listening
code=$(post_task)
[ "$code" = 401 ] || wr_fail "/task without the header answered $code"
[ -s "$H_ROOT/answer" ] && wr_fail "/task without the header answered a body: $(head -c 200 "$H_ROOT/answer")"
before=$(registrations)
code=$(post_task -H "Authorization: Bearer $guid")
if [ "$code" != 200 ]; then
  wr_fail "/task with the Bearer GUID answered $code: $(head -c 300 "$H_ROOT/answer")"
else
  /usr/bin/python3 - "$H_ROOT/answer" "$guid" <<'PY' || WR_FAILURES=$((WR_FAILURES + 1))
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
answer = json.loads(text)
want = {"actionCode": "504", "applicationCode": "0", "guid": sys.argv[2], "taskStatus": "2"}
wrong = {k: answer.get(k) for k, v in want.items() if answer.get(k) != v}
if wrong or not text.endswith("\n") or text.count("\n") != 1:
    print("FAIL: the /task answer %r differs in %s" % (text, wrong))
    sys.exit(1)
PY
  registered_again() { [ "$(registrations)" -gt "$before" ]; }
  wait_until 60 registered_again || wr_fail "no registration after the 504 task"
fi

# The agent's logs collected by a core task pushed over MQTT.
printf '{"type":32027,"value":0,"status":0,"id":91,"data":{"actionCode":32032,"applicationCode":0,"taskName":"Logs","parameters":{"RequestId":"%s","Action":"%s"},"schedule":{"delay":0}}}' \
  "$(printf R1 | base64)" "$(printf LogsRequest | base64)" > "$H_ROOT/logs-task.json"
mosquitto_pub -h 127.0.0.1 -p "$MQTT_PORT" -q 1 -t "$WR_TOPIC" -f "$H_ROOT/logs-task.json" || wr_fail "mosquitto_pub failed"
uploaded() { [ -n "$(upload_named)" ]; }
# Whether the task ran, where its file is and what the broker passed on: tells a task never delivered
# or dropped from a file left in the outbox.
logs_task_trace() {
  if [ -n "${WR_NAMESPACE_PID:-}" ] && kill -0 "$WR_NAMESPACE_PID" 2> /dev/null; then
    echo "--- the service still runs"
  else
    echo "--- the service has ended"
  fi
  echo "--- the outbox"; ls -l "$WR_OUT" 2>&1 | tail -10
  echo "--- the agent's lines on task 91 and the uploads"
  agent_log_all | grep -a -E '"91"|CompressAndSendFolder|UploadOutFolderOnce|sending files|not registered|Register result' | tail -30
  echo "--- mosquitto"; grep -a -E 'PUBLISH|SUBSCRIBE|onnect|closed' "$MQTT_LOG" | tail -20
}
wait_until 90 uploaded || { wr_fail "no upload R1_<size>.zipcore within 90 s"; logs_task_trace; }
statuses_posted() { [ "$(logs_statuses)" = "7 2" ]; }
wait_until 60 statuses_posted || wr_fail "task 91's statuses: [$(logs_statuses)], not [7 2]"

# A dated core task is stored and survives a restart: 32032 for request "R2", due 60 s from now (an
# hour to expire), published before a stop; the service started again uploads it once it is due.
due_ms=$(( ($(date +%s) + 60) * 1000 ))
printf '{"type":32027,"value":0,"status":0,"id":92,"data":{"actionCode":32032,"applicationCode":0,"taskName":"Logs","parameters":{"RequestId":"%s","Action":"%s"},"schedule":{"date":%s,"delay":60}}}' \
  "$(printf R2 | base64)" "$(printf LogsRequest | base64)" "$due_ms" > "$H_ROOT/dated-task.json"
mosquitto_pub -h 127.0.0.1 -p "$MQTT_PORT" -q 1 -t "$WR_TOPIC" -f "$H_ROOT/dated-task.json" || wr_fail "mosquitto_pub failed"
dated_stored() { [ "$(wr_sql "select count(*) from ACTION_SYSTEM_SCHEDULES where action_code = 32032")" -ge 1 ]; }
wait_until 30 dated_stored || wr_fail "the dated 32032 task was not stored"
whole_run_stop
r2_upload() { /usr/bin/python3 "$here/whole_run_check.py" uploads "$H_ROOT" | awk '$2 ~ /^R2_[0-9]+\.zipcore/'; }
[ -z "$(r2_upload)" ] || wr_fail "the dated task ran before its time"
[ "$(date +%s)" -lt $((due_ms / 1000)) ] || wr_fail "the service stopped after the dated task was due"
whole_run_start 180 || wr_fail "the service did not start again"
r2_uploaded() { [ -n "$(r2_upload)" ]; }
wait_until 150 r2_uploaded || wr_fail "no upload R2_<size>.zipcore after the restart"
whole_run_stop
# (The first start has no stored schedules: any such line comes from the restart.)
for code in 32032 32021; do
  ! agent_log_all | grep -aqw "Unable to load schedule for ActionCode $code" ||
    wr_fail "the restart could not load the stored schedule of $code"
done

payload=$(upload_named | head -1 | awk '{ print $5 }')
name=$(upload_named | head -1 | awk '{ print $2 }')
if [ -f "$payload" ]; then
  [ "${name%%.zipcore*}" = "R1_$(stat -c %s "$payload")" ] || wr_fail "the upload $name holds $(stat -c %s "$payload") bytes"
  kdf=$(harness_cipher_kdf)
  if openssl enc -d -aes-256-cbc -K "${kdf:0:64}" -iv "${kdf:64:32}" -in "$payload" -out "$H_ROOT/logs.zip"; then
    mkdir -p "$H_ROOT/logs"
    if unzip -q "$H_ROOT/logs.zip" -d "$H_ROOT/logs"; then
      grep -rqa "REST application -> Code = 0, actionCode = 504, taskId = 5" "$H_ROOT/logs" ||
        wr_fail "the collected logs lack the REST line of task 5"
      for secret in "$rest_secret" "$WR_TOKEN"; do
        found=$(grep -rla -F "$secret" "$H_ROOT/logs")
        [ -z "$found" ] || wr_fail "the collected logs hold the secret $secret: $found"
      done
    else
      wr_fail "the upload does not unzip"
    fi
  else
    wr_fail "openssl cannot decrypt the upload"
  fi
else
  wr_fail "the stand-in kept no payload of the upload"
fi

echo "administration and messaging: $WR_FAILURES failure(s)"
[ $WR_FAILURES = 0 ]
