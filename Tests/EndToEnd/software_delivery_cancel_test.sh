#!/usr/bin/env bash
# "Software delivery, a cancellation across kill -9": the whole run's agent (whole_run.sh) with the
# software-delivery plug-in, on the whole run's scenario with the pieces of
# software_delivery_cancel.json. The first 8000 exchange brings execution 601, whose package 17 is
# downloaded; the next one cancels 601 and brings nothing new. As soon as the stand-in has the "9"
# of 601, and before the drop a minute later, the service is killed with SIGKILL: the store holds
# 601 as cancelled (6) with its package at 9. The service starts again on the same folders: 601 is
# never run (its reports stay "2 4 9"), no later 8000 exchange names it as held, and it is dropped
# ("Execution 601 cancelled successfully") with all its rows.
# Usage: software_delivery_cancel_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/peers.sh"
. "$here/whole_run.sh"
. "$here/software_delivery_step.sh"
DELIVERY_PIECES=$here/../Peers/scenarios/software_delivery_cancel.json

delivery_run_init "$bin" delivery-cancel

statuses_601() { delivery_check statuses 601; }
cancel_reported() { [ "$(statuses_601)" = "2 4 9" ]; }
dropped() { [ -n "$(delivery_log_line "Execution 601 cancelled successfully")" ]; }

whole_run_start 420 || { echo "FAIL: the service did not start"; exit 1; }
wait_until 240 test -s "$WR_DATA/guid.bin" || wr_fail "the agent did not register within 240 s"
if ! wait_until 120 cancel_reported; then
  wr_fail "601 was not reported \"2 4 9\" within 120 s (statuses: $(statuses_601))"
fi
whole_run_kill
dropped && wr_fail "601 was dropped before the kill: the kill came too late to show anything"
[ "$(wr_sql "SELECT Status FROM DELVAR_EXECUTION WHERE id = 601")" = 6 ] ||
  wr_fail "the store holds 601 with status \"$(wr_sql "SELECT Status FROM DELVAR_EXECUTION WHERE id = 601")\" at the kill, not 6"
[ "$(wr_sql "SELECT group_concat(PackageStatus) FROM DELVAR_EXECUTION_PACKAGE WHERE ExecutionId = 601")" = 9 ] ||
  wr_fail "the package of 601 is stored as \"$(wr_sql "SELECT group_concat(PackageStatus) FROM DELVAR_EXECUTION_PACKAGE WHERE ExecutionId = 601")\" at the kill, not 9"
posts_before=$(delivery_check posts 8000 | wc -l)

whole_run_start 420 || { echo "FAIL: the service did not start again"; exit 1; }
wait_until 150 dropped || wr_fail "601 was not dropped within 150 s of the start after the kill"
# A start that would run it does so at once (installation due since 2026): a few seconds more show it.
sleep 5
statuses=$(statuses_601)
[ "$statuses" = "2 4 9" ] || wr_fail "601 was reported \"$statuses\" after the kill, not only \"2 4 9\""
[ -z "$(delivery_log_line "About to execute project with execution id 601")" ] ||
  [ -n "$(delivery_log_line "Execution 601 was cancelled, it is not executed")" ] ||
  wr_fail "601 was executed after the kill"
[ "$(wr_sql "SELECT COUNT(*) FROM DELVAR_EXECUTION WHERE id = 601") $(wr_sql "SELECT COUNT(*) FROM DELVAR_EXECUTION_PACKAGE WHERE ExecutionId = 601")" = "0 0" ] ||
  wr_fail "rows of 601 are left after its drop"
# Every 8000 exchange after the kill names nothing as held.
held=$(delivery_check posts 8000 | tail -n +"$((posts_before + 1))" | /usr/bin/python3 -c 'import json, sys
print(" ".join(json.dumps(json.loads(line)["message"]) for line in sys.stdin
               if (json.loads(line)["message"] or {}).get("cancelations") is not None))')
[ "$(delivery_check posts 8000 | wc -l)" -gt "$posts_before" ] || wr_fail "no 8000 exchange after the kill"
[ -z "$held" ] || wr_fail "8000 exchanges after the kill name executions as held: $held"
whole_run_stop
echo "software delivery cancellation: $WR_FAILURES failure(s)"
[ "$WR_FAILURES" = 0 ]
