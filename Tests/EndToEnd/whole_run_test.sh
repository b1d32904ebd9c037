#!/usr/bin/env bash
# The whole run, on the scenario of scripts/run-agent.sh (whole_run.sh): the service program from an
# installed folder under a test root, in a PID namespace of its own, against the stand-in and
# mosquitto. It checks the stand-in's request log (each request after the one it depends on), the
# broker's log, and the end state; then the restart case: SIGTERM and a second start keep the
# identity and the plan. With E2E_MQTT=0 the checks that need the agent subscribed over MQTT (the
# enrollment, the subscription, the pushed harvest and what it sends) are named and left out.
# Usage: whole_run_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/peers.sh"
. "$here/whole_run.sh"
. "$here/whole_run_checks.sh"
E2E_MQTT=${E2E_MQTT:-1}
whole_run_init "$bin" || { echo "FAIL: the peers did not start"; exit 1; }
trap wr_finish EXIT
wr_start_first_run
wr_end_first_run

# Restart: the same identity and one schedule row per planned code.
rows_before=$(wr_sql "select count(*) from ACTION_SYSTEM_SCHEDULES")
registers_before=$(grep -c '"POST", "target": "/node2/CommunicationNodeV2/register"' "$STAND_IN_LOG")
log_lines=$(wc -l < "$H_LOG")
whole_run_start 120 || wr_fail "the service did not start again"
deadline=$((SECONDS + 90))
until [ "$(grep -c '"POST", "target": "/node2/CommunicationNodeV2/register"' "$STAND_IN_LOG")" -gt "$registers_before" ] &&
      tail -n +"$((log_lines + 1))" "$H_LOG" | grep -a "LoadSchedulesInScheduler" > /dev/null; do
  [ $SECONDS -ge $deadline ] && { wr_fail "no register and no schedules loaded within 90 s of the restart"; break; }
  sleep 0.2
done
sleep 2
whole_run_stop
restart_log=$(tail -n +"$((log_lines + 1))" "$H_LOG")
/usr/bin/python3 - "$STAND_IN_LOG" "$registers_before" "$hwhash" "$WR_GUID" "$WR_TOKEN" <<'PY' || WR_FAILURES=$((WR_FAILURES + 1))
import json, sys
log, before, hwhash, guid, token = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
registers = [json.loads(line) for line in open(log) if '"target": "/node2/CommunicationNodeV2/register"' in line]
registers = [r for r in registers if r.get("method") == "POST"]
body = json.loads(registers[before].get("body") or "{}") if len(registers) > before else {}
wrong = [(k, body.get(k), v) for k, v in (("hwHash", hwhash), ("guid", guid), ("token", token)) if body.get(k) != v]
for name, got, want in wrong:
    print("FAIL: the register after the restart carries %s %r, not %r" % (name, got, want))
sys.exit(1 if wrong else 0)
PY
echo "$restart_log" | grep -a "About to save smbios dump into data base, this should be only one time" > /dev/null &&
  wr_fail "the restart saved the SMBIOS dump again"
loaded=$(echo "$restart_log" | grep -ao "schedules count=[0-9]*" | head -1)
[ -n "$loaded" ] && [ "${loaded#*=}" -gt 0 ] || wr_fail "the restart loaded no stored schedules ($loaded)"
rows_after=$(wr_sql "select count(*) from ACTION_SYSTEM_SCHEDULES")
codes=$(wr_sql "select count(distinct action_code) from ACTION_SYSTEM_SCHEDULES")
[ "$rows_after" = "$codes" ] && [ "$rows_after" = "$rows_before" ] ||
  wr_fail "schedule rows: $rows_before before, $rows_after after the restart, $codes codes"
[ "$(wr_sql 'pragma integrity_check')" = ok ] || wr_fail "integrity_check after the restart"

echo "whole run: $WR_FAILURES failure(s)"
[ $WR_FAILURES = 0 ]
