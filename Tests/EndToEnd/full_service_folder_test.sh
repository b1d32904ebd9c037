#!/usr/bin/env bash
# End-to-end step "full service folder": the service folder (database, log, out folder) lies on a
# small file system of the step's own. While the stand-in holds its answer to the pending-task post,
# the step fills that file system; the answer then brings one core task, which the service runs and
# whose task statuses neither the database nor the log can take. The stand-in takes every post. Once
# space is back, the task's statuses have reached the stand-in within 30 s, each once, and nothing
# waits in "OUTPUT_MQ".
# Usage: full_service_folder_test.sh BIN_FOLDER
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_init "$1"
peers_start_stand_in "$E2E_SCENARIOS/full_service_folder.json" --log-answers
e2e_config "http://127.0.0.1:$STAND_IN_PORT/conserver"

harness_run 300 '
set -u
. "$E2E_LIB"
mkdir -p "$H_SERVICE"
mount -t tmpfs -o size=24m,mode=0755 tmpfs "$H_SERVICE" || e2e_fail "no file system of its own for the service folder"
agent_start service-nosvc
e2e_wait_log "\"event\": \"held\"" 1 120 || { agent_stop; umount "$H_SERVICE"; e2e_fail "the pending-task post was not held"; }
# No byte more: the database, its journal and the log are refused from now on.
dd if=/dev/zero of="$H_SERVICE/filler" bs=64k 2> /dev/null || true
sync
e2e_phase answer
# The task runs at once and queues its two statuses while the folder is full.
sleep 10
e2e_log posts "\"actionCode\":\"2\"" > "$H_ROOT/posts-while-full" || true
rm -f "$H_SERVICE/filler"
freed=$(date +%s)
until [ "$(e2e_log posts "\"actionCode\":\"2\"" | wc -l)" -ge 2 ]; do
  [ $(($(date +%s) - freed)) -ge 30 ] && { agent_stop; umount "$H_SERVICE"; e2e_fail "no final task status within 30 s of space coming back"; }
  sleep 0.2
done
echo $(($(date +%s) - freed)) > "$H_ROOT/seconds-after-free"
e2e_wait_db "select count(*) from OUTPUT_MQ" 0 30 || { agent_stop; umount "$H_SERVICE"; e2e_fail "OUTPUT_MQ did not empty"; }
e2e_stop
[ "$(e2e_db "pragma integrity_check")" = ok ] || { umount "$H_SERVICE"; e2e_fail "the database is damaged"; }
umount "$H_SERVICE"
' || e2e_fail "the run failed"

e2e_log posts '"actionCode":"2"' > "$H_ROOT/posts"
[ "$(wc -l < "$H_ROOT/posts")" -ge 2 ] || e2e_fail "$(wc -l < "$H_ROOT/posts") task statuses reached the stand-in"
while read -r accepted total message; do
  [ "$accepted" = 1 ] && [ "$total" = 1 ] || e2e_fail "posted $total times, accepted $accepted: $message"
done < "$H_ROOT/posts"
echo "full service folder: $(wc -l < "$H_ROOT/posts") task statuses, each once ($(wc -l < "$H_ROOT/posts-while-full") while full," \
  "the rest within $(cat "$H_ROOT/seconds-after-free") s of space coming back)"
