#!/usr/bin/env bash
# Runs the action-system benchmark and prints the pool's and the action system's throughput as
# ratios of a bare boost::asio::thread_pool, and the lateness of timed actions.
# Usage: bench/action_system.sh [build folder]   (built with -DKORVEL_BUILD_BENCHMARKS=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
build="${1:-build}"
bench="$build/bin/action_system_bench"
[ -x "$bench" ] || { echo "missing $bench (configure with -DKORVEL_BUILD_BENCHMARKS=ON)"; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_format=json --benchmark_min_time=0.5 > "$out"
python3 - "$out" <<'PY' | bench_goals
import json, re, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
rate = {}
lateness = None
for run in runs:
    m = re.match(r"BM_(\w+)/work_us:(\d+)/submitters:(\d+)", run["name"])
    if m:
        rate[(m[1], int(m[2]), int(m[3]))] = run["items_per_second"]
    elif run["name"].startswith("BM_TimedActionLateness"):
        lateness = run
        print(f"timed actions (1000 armed): median {run['median_ms']:.2f} ms, p99 {run['p99_ms']:.2f} ms, "
              f"max {run['max_ms']:.2f} ms")
lowest = None
print(f"{'work':>6} {'submitters':>10} {'asio/s':>12} {'pool/s':>12} {'ratio':>6} {'system/s':>12} {'ratio':>6}")
for (kind, work, submitters), asio in sorted((k, v) for k, v in rate.items() if k[0] == "AsioThreadPool"):
    pool = rate.get(("WorkerPool", work, submitters), 0)
    system = rate.get(("ActionSystemAsync", work, submitters), 0)
    print(f"{work:>4}us {submitters:>10} {asio:>12.0f} {pool:>12.0f} {pool / asio:>6.2f} {system:>12.0f} {system / asio:>6.2f}")
    for name, value in (("pool", pool), ("action system", system)):
        ratio = value / asio
        if lowest is None or ratio < lowest[0]:
            lowest = (ratio, f"{name}, {work} us, {submitters} submitters")
print(f"goal {lowest[0]:.2f} >= 0.5 lowest ratio to the bare asio pool ({lowest[1]})")
p99 = f"{lateness['p99_ms']:.2f}" if lateness else "none"
print(f"goal {p99} < 20ms timed actions (1000 armed), lateness p99")
PY
