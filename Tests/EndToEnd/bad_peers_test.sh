#!/usr/bin/env bash
# End-to-end step "bad peers": the stand-in answers the first task-status posts with garbage JSON,
# HTTP 500 and a body cut short, and the broker goes away for 30 s. The service logs a clear error
# for each, keeps running and keeps every queued message, and catches up once the peers are back:
# each message is accepted exactly once (a post answered badly does not count), "OUTPUT_MQ" ends
# empty, and the MQTT channel connects and subscribes again (with E2E_MQTT=1). A flush that no
# queued status starts would come with the plan's 3-minute run; the step restarts the service
# (SIGTERM) instead, which starts a flush at once, to stay within its time.
# Usage: bad_peers_test.sh BIN_FOLDER
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_init "$1"
peers_start_mosquitto
peers_start_stand_in "$E2E_SCENARIOS/bad_peers.json" --log-answers --set MQTT_PORT="$MQTT_PORT"
e2e_config "http://127.0.0.1:$STAND_IN_PORT/node"
guid=4d5e6f7a-8b9c-4dae-8f01-23456789abcd
status_route='"actionCode":"2"'

harness_run 460 '
set -u
. "$E2E_LIB"
# Waits for the status post that gets answer number $1 of the scenario; after the first, a post
# that does not come within 25 s (no queued status started a flush) is brought by a restart,
# sooner than the plan would bring it; the broker part ends before the first restart.
next_post() {
  e2e_log wait-answer "\"actionCode\":\"2\" #$1" 1 "$2" && return 0
  [ "$1" = 0 ] && return 1
  kill -0 "$AGENT_PID" || e2e_fail "the service ended before answer $1"
  tenths=0
  until [ -f "$H_ROOT/broker-done" ]; do
    [ $tenths -ge 1500 ] && { agent_stop; e2e_fail "the broker part did not end"; }
    sleep 0.1; tenths=$((tenths + 1))
  done
  e2e_stop
  echo restart >> "$H_ROOT/restarts"
  agent_start service-nosvc
  e2e_log wait-answer "\"actionCode\":\"2\" #$1" 1 120
}
agent_start service-nosvc
for answer in 0 1 2; do
  bound=25
  [ $answer = 0 ] && bound=240
  next_post $answer $bound || { agent_stop; e2e_fail "no status post got bad answer $answer"; }
  sleep 1
  kill -0 "$AGENT_PID" || e2e_fail "the service ended after bad answer $answer"
  e2e_db "select value from OUTPUT_MQ order by id" > "$H_ROOT/queued-after-$answer"
  [ -s "$H_ROOT/queued-after-$answer" ] || { agent_stop; e2e_fail "OUTPUT_MQ lost its messages after bad answer $answer"; }
done
next_post 3 25 || { agent_stop; e2e_fail "no status post after the bad answers"; }
e2e_wait_db "select count(*) from OUTPUT_MQ" 0 150 || { agent_stop; e2e_fail "OUTPUT_MQ did not empty"; }
tenths=0
until [ -f "$H_ROOT/broker-done" ]; do
  [ $tenths -ge 1500 ] && { agent_stop; e2e_fail "the broker part did not end"; }
  sleep 0.1; tenths=$((tenths + 1))
done
kill -0 "$AGENT_PID" || e2e_fail "the service ended"
e2e_stop
' > "$H_ROOT/run.out" 2>&1 &
run=$!

# The broker goes away for 30 s once the service subscribed, and comes back on the same port.
broker_status=0
if [ "$E2E_MQTT" = 1 ]; then
  subscribed() { grep -c "Received SUBSCRIBE from $guid" "$MQTT_LOG" 2> /dev/null || true; }
  tenths=0
  until [ "$(subscribed)" -ge 1 ]; do
    [ $tenths -ge 1500 ] && { broker_status=1; echo "the service did not subscribe" > "$H_ROOT/broker.err"; break; }
    sleep 0.1; tenths=$((tenths + 1))
  done
  if [ $broker_status = 0 ]; then
    cp "$MQTT_LOG" "$PEERS_FOLDER/mosquitto.before.log"
    peers_stop_one "$MQTT_PID"
    sleep 30
    : > "$MQTT_LOG"
    /usr/sbin/mosquitto -c "$PEERS_FOLDER/mosquitto.conf" > "$PEERS_FOLDER/mosquitto.err" 2>&1 &
    MQTT_PID=$!
    tenths=0
    until [ "$(subscribed)" -ge 1 ]; do
      [ $tenths -ge 1200 ] && { broker_status=1; echo "no new subscription after the broker came back" > "$H_ROOT/broker.err"; break; }
      sleep 0.1; tenths=$((tenths + 1))
    done
  fi
fi
touch "$H_ROOT/broker-done"
wait "$run" || { cat "$H_ROOT/run.out"; e2e_fail "the run failed"; }
[ $broker_status = 0 ] || e2e_fail "$(cat "$H_ROOT/broker.err")"

# A clear error line for each bad answer; the service went on.
while IFS='|' read -r answer line; do
  agent_log_all | grep -a " ERR " | grep -F -- "$line" > /dev/null ||
    e2e_fail "no error line for the $answer answer ($line)"
done <<'LINES'
garbage JSON|Unable to ProcessMessage. Error:
HTTP 500|HTTP Result for ProcessMessage: 500
cut-short|Error processing response: partial message
LINES
# Every message accepted exactly once; the badly answered posts did not count.
e2e_log posts "$status_route" > "$H_ROOT/posts"
[ "$(wc -l < "$H_ROOT/posts")" -ge 2 ] || e2e_fail "fewer than two task statuses: $(cat "$H_ROOT/posts")"
while read -r accepted total message; do
  [ "$accepted" = 1 ] || e2e_fail "accepted $accepted times (posted $total): $message"
done < "$H_ROOT/posts"
cat "$H_ROOT"/queued-after-* | sort -u > "$H_ROOT/queued-after-bad"
while read -r waiting; do
  grep -qF -- "$waiting" "$H_ROOT/posts" || e2e_fail "kept after the bad answers but never accepted: $waiting"
done < "$H_ROOT/queued-after-bad"
[ "$(e2e_db "select count(*) from OUTPUT_MQ")" = 0 ] || e2e_fail "OUTPUT_MQ is not empty"
if [ "$E2E_MQTT" = 1 ]; then
  grep -q "New client connected from 127.0.0.1.* as $guid" "$MQTT_LOG" || e2e_fail "the service did not connect again"
  agent_log_all | grep -a " ERR \| WRN " | grep -i "mqtt" > /dev/null || e2e_fail "no log line about the lost broker"
fi
echo "bad peers: $(wc -l < "$H_ROOT/posts") task statuses, each accepted once after garbage, 500 and a cut body (MQTT part: $E2E_MQTT)"
