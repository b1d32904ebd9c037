#!/usr/bin/env bash
# The hub client's cutting of one WebSocket message into hub messages beside a bare loop doing the
# same work on the same buffer (a search for each separator, an nlohmann-json parse of each text in
# place, the consumed front removed) (CPU time): 10,000 messages of 100 bytes and 1,000 of 4 KiB.
# Goal: within 1.2x.
# usage: bench/hub_receive.sh BUILD_DIR   (configured with -DKORVEL_BUILD_BENCHMARKS=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench=${1:?build dir}/bin/hub_receive_bench
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_format=json --benchmark_repetitions=5 --benchmark_report_aggregates_only=true >"$out"
python3 - "$out" <<'PY' | bench_goals
import json, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name, count, size = b["run_name"].split("/")[:3]
    runs[(name, count, size)] = b["cpu_time"]  # the machine may be shared: CPU time, not wall time
print(f"{'messages':>9} {'bytes':>6} {'cut ms':>8} {'bare ms':>8} {'ratio':>6}")
for count, size in (("10000", "100"), ("1000", "4096")):
    cut, bare = runs[("Cut", count, size)], runs[("BareParse", count, size)]
    print(f"{count:>9} {size:>6} {cut:8.2f} {bare:8.2f} {cut/bare:6.2f}")
for count, size in (("10000", "100"), ("1000", "4096")):
    cut, bare = runs[("Cut", count, size)], runs[("BareParse", count, size)]
    print(f"goal {cut/bare:.2f} <= 1.2x cutting / bare, {count} messages of {size} bytes")
PY
