#!/usr/bin/env bash
# Pushed tasks over MQTT: 1,000 tasks published by one `mosquitto_pub -l` (one line each, stamped
# with its send time in the task's name) on a mosquitto broker of our own on a free 127.0.0.1 port,
# received at once by the agent's MqttClient (push_tasks_bench: the task goes to the real action
# system as a one-shot schedule due at once, timed until the action's function starts on the pool)
# and by `mosquitto_sub -F '%U %p'` on the same topic and broker (timed on arrival). Figures: median
# and 99th percentile of both, tasks arrived of 1,000, the ratio of the medians (goal <= 2, none
# lost). Each run is one publishing session seen by both; the figures are medians over the runs,
# once with the agent's database on the disk and once in memory (see session below).
# Usage: bench/push_tasks.sh [build-dir] [runs] [gap-ms between publications, default 2]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
build=${1:-build}
runs=${2:-3}
gap=${3:-2}
bench="$build/bin/push_tasks_bench"
[ -x "$bench" ] || { echo "missing $bench (configure with -DKORVEL_BUILD_BENCHMARKS=ON)"; exit 2; }
for tool in /usr/sbin/mosquitto mosquitto_pub mosquitto_sub; do
  command -v "$tool" > /dev/null || { echo "needs $tool (mosquitto, mosquitto-clients)"; exit 2; }
done
count=1000
work=$(mktemp -d)
broker_pid="" sub_pid="" agent_pid="" shm=""
cleanup() {
  local pid
  for pid in $agent_pid $sub_pid $broker_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work" ${shm:+"$shm"}
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
{
  echo "listener $port 127.0.0.1"
  echo "allow_anonymous true"
  echo "persistence false"
  echo "log_dest file $work/mosquitto.log"
  [ "$(id -u)" -ne 0 ] || echo "user root"
} > "$work/mosquitto.conf"
/usr/sbin/mosquitto -c "$work/mosquitto.conf" &
broker_pid=$!
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2> /dev/null && break
  sleep 0.1
done
topic="agents/bench-agent/tasks"

# session VARIANT RUN: one publishing session seen by the agent and by mosquitto_sub; the agent's
# database lies on the disk ("disk") or in memory ("tmpfs", /dev/shm). The schedule is stored
# before it may fire; in write-ahead-log mode a commit is not flushed to the device (only the
# checkpoints are), so on the disk a task waits for a write into the page cache, not for a flush.
session() {
  local out=$work/$1-$2 data
  mkdir -p "$out"
  data=$out
  if [ "$1" = tmpfs ]; then shm=$(mktemp -d /dev/shm/korvel-push-bench-XXXXXX); data=$shm; fi
  mosquitto_sub -h 127.0.0.1 -p "$port" -q 1 -t "$topic" -C "$count" -W 120 -F '%U %p' > "$out/sub.out" &
  sub_pid=$!
  KORVEL_BENCH_DIR=$data KORVEL_BENCH_PORT=$port KORVEL_BENCH_TOPIC=$topic KORVEL_BENCH_COUNT=$count \
    KORVEL_BENCH_SECONDS=60 "$bench" > "$out/agent.out" &
  agent_pid=$!
  for _ in $(seq 200); do grep -q '^connected' "$out/agent.out" 2> /dev/null && break; sleep 0.05; done
  grep -q '^connected' "$out/agent.out" || { echo "the agent's channel did not connect"; exit 1; }
  sleep 1  # both subscriptions are in place
  # The publisher: each line is a task whose name is its send time, written just before it goes.
  python3 - "$count" "$gap" <<'PY' | mosquitto_pub -h 127.0.0.1 -p "$port" -q 1 -t "$topic" -l
import json, sys, time
count, gap = int(sys.argv[1]), float(sys.argv[2]) / 1000
for number in range(1, count + 1):
    task = {"type": 32027, "value": 0, "status": 0, "id": number, "timestamp": 1700000000123,
            "creationDate": 1700000000000,
            "data": {"actionCode": 504, "applicationCode": 0, "taskName": "%.6f" % time.time(),
                     "parameters": {"ProfileId": "Nw=="}, "schedule": {"delay": 0}}}
    sys.stdout.write(json.dumps(task, separators=(",", ":")) + "\n")
    sys.stdout.flush()
    time.sleep(gap)
PY
  wait "$agent_pid" || true
  agent_pid=""
  wait "$sub_pid" || true
  sub_pid=""
  if [ "$1" = tmpfs ]; then rm -rf "$shm"; shm=""; fi
}
for run in $(seq 1 "$runs"); do
  session disk "$run"
  session tmpfs "$run"
done

python3 - "$work" "$runs" "$count" "$gap" <<'PY' | bench_goals
import json, statistics, sys
work, runs, count, gap = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
def pct(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))] if values else float("nan")
def read(folder):
    agent = []
    for line in open(f"{folder}/agent.out"):
        parts = line.split()
        if len(parts) == 2 and parts[0] != "arrived":
            agent.append((float(parts[1]) - float(parts[0])) * 1000)
    sub = []
    for line in open(f"{folder}/sub.out"):
        received, _, payload = line.partition(" ")
        try:
            sub.append((float(received) - float(json.loads(payload)["data"]["taskName"])) * 1000)
        except ValueError:
            pass
    return agent, sub
print(f"pushed tasks over MQTT, {count} per run, one every {gap} ms, {runs} runs per variant (medians over the runs)")
for variant, where in (("disk", "database on the disk"), ("tmpfs", "database in /dev/shm")):
    figures = {"agent": [], "sub": []}
    for run in range(1, runs + 1):
        for name, values in zip(("agent", "sub"), read(f"{work}/{variant}-{run}")):
            figures[name].append((statistics.median(values) if values else float("nan"), pct(values, 0.99), len(values)))
    print(f"  {where}:")
    med, fewest = {}, {}
    for name, label in (("agent", "MqttClient -> action start"), ("sub", "mosquitto_sub")):
        med[name] = statistics.median(f[0] for f in figures[name])
        p99 = statistics.median(f[1] for f in figures[name])
        arrived = fewest[name] = min(f[2] for f in figures[name])
        print(f"    {label:27} median {med[name]:8.3f} ms, p99 {p99:8.3f} ms, arrived (fewest of a run) {arrived} of {count}")
    print(f"    ratio of the medians {med['agent'] / med['sub']:.2f}")
    print(f"goal {med['agent'] / med['sub']:.2f} <= 2 median latency, MqttClient / mosquitto_sub, {where}")
    print(f"goal {count - fewest['agent']} = 0 tasks lost by the agent (most of a run), {where}")
PY
