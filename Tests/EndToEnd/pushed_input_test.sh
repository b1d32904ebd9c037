#!/usr/bin/env bash
# The whole run at log level 8, then a pushed message of 100 MB and a normal task behind it: the big
# message is refused unread with one ERR line that gives its size, the task runs within seconds, the
# service's memory grows by no more than the MQTT library's own receive buffer and no log file
# passes 1 MB. At the end no file under
# the root but "guid.bin" and the database holds the agent GUID in clear (the peers' own records
# aside), and the service's folders are 0700 and its log files 0600.
# Usage: pushed_input_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/peers.sh"
. "$here/whole_run.sh"
mode_of() { stat -c %a "$1" 2> /dev/null; }

whole_run_init "$bin" || { echo "FAIL: the peers did not start"; exit 1; }
trap wr_finish EXIT
# Made here with the ordinary mode: the service narrows its folders when it starts.
mkdir -p "$H_SERVICE/logs"
printf '8\n' > "$H_SERVICE/logs/LogLevel.log"
whole_run_start 300 || { echo "FAIL: the service did not start"; exit 1; }
whole_run_publish_when_registered || wr_fail "the agent did not register"
deadline=$((SECONDS + 150))
until /usr/bin/python3 "$here/whole_run_check.py" milestones "$H_ROOT" | grep "outbox and OUTPUT_MQ empty" > /dev/null; do
  [ $SECONDS -ge $deadline ] && { wr_fail "the main road did not end within 150 s"; break; }
  sleep 0.2
done

# The service's process as this namespace sees it.
agent_pid=""
for entry in /proc/[0-9]*; do
  case "$(readlink "$entry/exe" 2> /dev/null)" in "$H_ROOT"/*/Korvel.Agent.NuclixService) agent_pid=${entry#/proc/}; break ;; esac
done
[ -n "$agent_pid" ] || wr_fail "the service's process was not found"
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$agent_pid/status" 2> /dev/null; }

big=$H_ROOT/peers/big-message
size=$((100 * 1024 * 1024))
head -c "$size" /dev/zero | tr '\0' '7' > "$big"
refused_before=$(agent_log_all | grep -ac "pushed message of ")
requests_before=$(grep -c '/processMessage' "$STAND_IN_LOG")
taken_before=$(agent_log_all | grep -ac "Get raw message task: ")
rss_before=$(rss_kb)
: > "$H_ROOT/rss.samples"
( while [ ! -e "$H_ROOT/rss.stop" ]; do rss_kb >> "$H_ROOT/rss.samples"; sleep 0.1; done ) &
sampler=$!
mosquitto_pub -h 127.0.0.1 -p "$MQTT_PORT" -q 1 -t "$WR_TOPIC" -f "$big" || wr_fail "mosquitto_pub of $size bytes failed"
rm -f "$big"
sent=$SECONDS
whole_run_publish_pending_tasks
# The task is taken (its raw text logged) and run (the pending-task request reaches the stand-in).
until [ "$(agent_log_all | grep -ac "Get raw message task: ")" -gt "$taken_before" ] &&
      [ "$(grep -c '/processMessage' "$STAND_IN_LOG")" -gt "$requests_before" ]; do
  [ $((SECONDS - sent)) -ge 30 ] && { wr_fail "the task behind the big message did not run within 30 s"; break; }
  sleep 0.1
done
echo "the task behind the big message ran after $((SECONDS - sent)) s"
sleep 3
touch "$H_ROOT/rss.stop"
wait "$sampler"
rss_after=$(rss_kb)
peak=$(sort -n "$H_ROOT/rss.samples" | tail -1)
echo "service RSS: ${rss_before:-?} kB before, ${rss_after:-?} kB after, ${peak:-?} kB at most while sampled, VmHWM $(awk '/^VmHWM:/ {print $2}' "/proc/$agent_pid/status") kB"
# The MQTT library reads a message whole before the agent sees it and keeps its receive buffer for
# the next one: after the message the service holds at most that one buffer more than before (a
# message that was parsed took 0.66 to 1.45 GB and kept it).
[ -n "$rss_after" ] && [ -n "$rss_before" ] && [ "$rss_after" -lt $((rss_before + size / 1024 + 32768)) ] ||
  wr_fail "the service's RSS went from ${rss_before:-?} to ${rss_after:-?} kB with the big message"
[ -n "$peak" ] && [ "$peak" -lt $((rss_before + 4 * size / 1024)) ] || wr_fail "the service's RSS reached ${peak:-?} kB"
refused=$(agent_log_all | grep -a " ERR " | grep -a "pushed message of $size bytes refused")
[ "$(agent_log_all | grep -ac "pushed message of ")" = $((refused_before + 1)) ] && [ -n "$refused" ] ||
  wr_fail "not one ERR line with the refused size: $refused"
for file in "$H_SERVICE"/logs/Korvel.Agent.log*; do
  [ "$(stat -c %s "$file")" -le 1048576 ] || wr_fail "$(basename "$file") holds $(stat -c %s "$file") bytes"
done
whole_run_stop

# No GUID in clear under the root but in guid.bin, the database and the asset-inventory document
# the data folder keeps for the next comparison ("device" names the agent), each root's alone (the
# peers' records aside).
leaks=$(grep -rliaF "$WR_GUID" "$H_ROOT" --exclude-dir=peers 2> /dev/null |
        grep -v -e "/guid\.bin$" -e "/Agent\.9\.25\.1\.0\.sqlite3\(-wal\|-shm\)\?$" -e "^$WR_DATA/[^/]*\.jsontabulo$")
[ -z "$leaks" ] || wr_fail "the GUID in clear in: $leaks"
for kept in "$WR_DATA"/*.jsontabulo; do
  [ -e "$kept" ] || continue
  [ "$(stat -c '%a %u' "$kept")" = "600 0" ] || wr_fail "the kept inventory document $kept: $(stat -c '%a %u' "$kept")"
done
agent_log_all | grep -aqF "${WR_GUID:0:8}-****" || wr_fail "no log line shows the masked GUID"
for folder in logs temp data out; do
  [ "$(mode_of "$H_SERVICE/$folder")" = 700 ] || wr_fail "$folder mode $(mode_of "$H_SERVICE/$folder")"
done
for file in "$H_SERVICE"/logs/Korvel.Agent.log*; do
  [ "$(mode_of "$file")" = 600 ] || wr_fail "$(basename "$file") mode $(mode_of "$file")"
done

echo "pushed input: $WR_FAILURES failure(s)"
[ "$WR_FAILURES" = 0 ]
