#!/usr/bin/env bash
# End-to-end step "queue across kill -9": the service takes two core tasks from the stand-in, whose
# task statuses the stand-in refuses (result 5), so that they wait in "OUTPUT_MQ" beside an outbox
# file whose upload the stand-in also refuses. Once three statuses wait, the stand-in holds its answer
# to the next post (after a restart when no queued status starts a flush soon) and the test kills
# the service with SIGKILL while that answer is held. Started
# again against a stand-in that takes everything in, the service posts the queue and uploads the
# file: every message queued at the kill is accepted exactly once, except the one whose answer was
# held (the server took it in when it got it), which alone may come twice; the outbox file goes up
# once, and the database is whole.
# Usage: crash_queue_test.sh BIN_FOLDER
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_init "$1"
peers_start_stand_in "$E2E_SCENARIOS/crash_queue.json" --log-answers
e2e_config "http://127.0.0.1:$STAND_IN_PORT/conserver"
out="$H_SERVICE/out"
mkdir -p "$out"
head -c 3000 /dev/urandom > "$out/17_9-1.zipcore"
sha256sum "$out/17_9-1.zipcore" | cut -c1-64 > "$H_ROOT/outbox.sha256"

harness_run 420 '
set -u
. "$E2E_LIB"
# First start: the task statuses refused and kept; once three wait and one post was refused, the
# next post is held and the service is killed meanwhile.
agent_start service-nosvc
e2e_wait_db "select count(distinct value) >= 3 from OUTPUT_MQ" 1 200 ||
  { agent_stop; e2e_fail "the task statuses did not wait in OUTPUT_MQ: $(e2e_db "select count(*) from OUTPUT_MQ")"; }
e2e_log wait-answer "\"actionCode\":\"2\" #0" 1 200 || { agent_stop; e2e_fail "no task status was refused"; }
e2e_phase hold
e2e_db "select value from OUTPUT_MQ order by id" > "$H_ROOT/queued-at-hold"
# A post that no queued status brings within 20 s would come with the periodic 3-minute flush: a
# restart (SIGTERM) brings the flush of the next start sooner; the queue waits in the database.
if ! e2e_wait_log "\"event\": \"held\"" 1 20; then
  e2e_stop
  agent_start service-nosvc
  e2e_wait_log "\"event\": \"held\"" 1 120 || { agent_stop; e2e_fail "no post was held"; }
fi
kill -KILL "$AGENT_PID"
agent_wait 10 || true
e2e_db "select value from OUTPUT_MQ order by id" > "$H_ROOT/queued-at-kill"
ls "$H_SERVICE/out" > "$H_ROOT/outbox-at-kill"
# Second start: everything accepted.
e2e_phase accept
agent_start service-nosvc
e2e_wait_db "select count(*) from OUTPUT_MQ" 0 200 || { agent_stop; e2e_fail "OUTPUT_MQ did not empty"; }
e2e_wait_outbox_empty 120
e2e_stop
' || e2e_fail "the run failed"

status_route='"actionCode":"2"'
queued=$(wc -l < "$H_ROOT/queued-at-kill")
[ "$queued" -ge 3 ] || e2e_fail "only $queued messages waited at the kill"
[ "$(sort -u "$H_ROOT/queued-at-kill" | wc -l)" = "$queued" ] || e2e_fail "queued messages with equal bodies"
[ "$(cat "$H_ROOT/outbox-at-kill")" = 17_9-1.zipcore ] || e2e_fail "the outbox at the kill: $(cat "$H_ROOT/outbox-at-kill")"
held=$(e2e_log held) || e2e_fail "the stand-in logged no held post"
e2e_log posts "$status_route" > "$H_ROOT/posts"
distinct=$(wc -l < "$H_ROOT/posts")
# Every message that waited at the kill was accepted (a post carries the queued text as its message).
while read -r waiting; do
  awk -v m="$waiting" '{ a = $1; $1 = ""; $2 = ""; sub(/^  /, "") } $0 == m && a >= 1 { found = 1 } END { exit !found }' \
    "$H_ROOT/posts" || e2e_fail "never accepted: $waiting"
done < "$H_ROOT/queued-at-kill"
[ "$distinct" -ge "$queued" ] || e2e_fail "only $distinct distinct task statuses reached the stand-in"
# Every posted message accepted: exactly once, the held one at most twice.
while read -r accepted total message; do
  if [ "$message" = "$held" ]; then
    [ "$accepted" -ge 1 ] && [ "$accepted" -le 2 ] || e2e_fail "the held message was accepted $accepted times"
  else
    [ "$accepted" = 1 ] || e2e_fail "accepted $accepted times (posted $total): $message"
  fi
done < "$H_ROOT/posts"
grep -qF "$held" "$H_ROOT/posts" || e2e_fail "the held message is not among the posts"
[ "$(e2e_db "select count(*) from OUTPUT_MQ")" = 0 ] || e2e_fail "OUTPUT_MQ is not empty"
[ "$(e2e_db "pragma integrity_check")" = ok ] || e2e_fail "the database is damaged"
# The outbox file present before the kill went up once (twice only when its upload was in flight).
sum=$(cat "$H_ROOT/outbox.sha256")
uploads=$(e2e_log uploads | awk -v s="$sum" '$2 == s { print $1 }')
[ "${uploads:-0}" = 1 ] || e2e_fail "the outbox file was accepted ${uploads:-0} times"
[ -z "$(ls "$H_SERVICE/out")" ] || e2e_fail "files left in the outbox"
echo "crash queue: $distinct task statuses, each accepted once, the held one (${held:0:60}) at most twice"
