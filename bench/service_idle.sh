#!/usr/bin/env bash
# The service program idle: started against the stand-in with the whole-run scenario (as
# scripts/run-agent.sh runs it), then, once the scenario's file-list document is uploaded (or, when
# the agent does not take the pushed task, once its start sequence has ended and 20 s more passed),
# sampled for SECONDS (60): resident memory (VmRSS, VmHWM), CPU time used, threads, and the busiest
# thread's share of one core; mosquitto, a small well-kept C daemon, is measured beside it the same
# way. Also the time from the process start to "registered" and to the first outbox upload.
# Usage: bench/service_idle.sh [BUILD_FOLDER] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-60}
. "$here/common.sh"
. "$here/../Tests/EndToEnd/harness.sh"
. "$here/../Tests/EndToEnd/peers.sh"
. "$here/../Tests/EndToEnd/whole_run.sh"
PEERS_LIFETIME=$((seconds + 600))

whole_run_init "$build/bin"
echo "== the service under $H_ROOT, the stand-in on 127.0.0.1:$STAND_IN_PORT, mosquitto on 127.0.0.1:$MQTT_PORT"
started=$(date +%s.%N)
whole_run_start $((seconds + 400))
# The service's pid as this shell sees it (it runs in a PID namespace of its own).
service_pid() {
  local entry
  for entry in /proc/[0-9]*; do
    [ "$(readlink "$entry/exe" 2> /dev/null)" = "$H_BIN/Korvel.Agent.NuclixService" ] && { echo "${entry#/proc/}"; return 0; }
  done
  return 1
}
pid=""
for _ in $(seq 50); do pid=$(service_pid) && break; sleep 0.2; done
[ -n "$pid" ] || { echo "the service did not start"; exit 1; }
echo "== service pid $pid; waiting for the registration and the document upload"
whole_run_publish_when_registered > /dev/null || true

first_time() {  # seconds from the start to the first request of the stand-in's log matching $1
  /usr/bin/python3 - "$STAND_IN_LOG" "$1" "$started" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    entry = json.loads(line)
    if sys.argv[2] in entry.get("target", "") and entry.get("method") == "POST":
        print("%.1f s" % (entry["time"] - float(sys.argv[3])))
        break
else:
    print("none")
PY
}
if [ "${E2E_MQTT:-1}" = 1 ]; then
  deadline=$((SECONDS + 180))
  until ls "$H_ROOT/peers/uploads/" 2> /dev/null | grep -q .; do
    [ $SECONDS -ge $deadline ] && { echo "(no upload within 180 s: measuring the service anyway)"; break; }
    sleep 0.2
  done
  sleep 5
else
  echo "(E2E_MQTT=0: no pushed task; measuring from 20 s after the start sequence ended)"
  deadline=$((SECONDS + 120))
  until grep -aq LoadSchedulesInScheduler "$H_LOG" 2> /dev/null || [ $SECONDS -ge $deadline ]; do sleep 0.2; done
  sleep 20
fi

clock=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The CPU ticks of each thread, "tid ticks" a line.
thread_ticks() { local t; for t in /proc/"$1"/task/*; do echo "${t##*/} $(awk '{print $14 + $15}' "$t/stat" 2> /dev/null)"; done; }
status_kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }
measure() {  # NAME PID: samples for $seconds, prints one line; "rss cpu busiest" into $H_ROOT/figures.PID
  local name=$1 p=$2 before after threads busiest cpu rss
  before=$(cpu_ticks "$p")
  thread_ticks "$p" > "$H_ROOT/threads.$p.before"
  sleep "$seconds"
  after=$(cpu_ticks "$p")
  thread_ticks "$p" > "$H_ROOT/threads.$p.after"
  threads=$(ls "/proc/$p/task" | wc -l)
  busiest=$(join <(sort "$H_ROOT/threads.$p.before") <(sort "$H_ROOT/threads.$p.after") |
            awk -v c="$clock" -v s="$seconds" '{d = ($3 - $2) / c / s * 100; if (d > m) m = d} END {printf "%.2f", m}')
  # One write for both lines: the two measurements end at the same moment.
  local lines
  cpu=$(echo "$before $after $clock $seconds" | awk '{printf "%.2f", ($2 - $1) / $3 / $4 * 100}')
  rss=$(status_kb "$p" VmRSS)
  echo "$rss $cpu $busiest" > "$H_ROOT/figures.$p"
  lines=$(printf '%-22s RSS %6d kB  HWM %6d kB  CPU %6.2f %% of a core  threads %3d  busiest thread %5s %%\n' "$name" \
    "$rss" "$(status_kb "$p" VmHWM)" "$cpu" "$threads" "$busiest"
  # Where the resident memory is: the process's own (heap, stacks) and the mapped files (code of the
  # program and its libraries, shared with any other process that maps them).
  printf '%-22s     anonymous %6d kB, files %6d kB, shared memory %6d kB\n' "" "$(status_kb "$p" RssAnon)" \
    "$(status_kb "$p" RssFile)" "$(status_kb "$p" RssShmem)")
  echo "$lines"
}
echo "== idle for $seconds s"
measure Korvel.Agent.NuclixService "$pid" &
service_job=$!
measure mosquitto "$MQTT_PID" &
wait "$service_job" $!
read -r rss cpu busiest < "$H_ROOT/figures.$pid"
bench_goal "$rss" "<=" 30720kB "the service's resident memory (VmRSS at the end)"
bench_goal "$cpu" "<=" 1% "the service's CPU, % of a core"
bench_goal "$busiest" "<=" 1% "the service's busiest thread, % of a core"
echo "== from the process start: registered $(first_time /node2/CommunicationNodeV2/register)," \
     "first outbox upload $(first_time /uploadFilev2) (HTTP pacing ${KORVEL_HTTP_PACING_MS} ms)"
whole_run_stop || true
