#!/usr/bin/env bash
# json::JSON beside nlohmann-json: parse and dump times of 1, 20 and 100 MB documents, the ratios,
# the 100 MB / 20 MB growth (no quadratic step: within 5x), and peak memory of one parse + dump.
# usage: bench/json.sh BUILD_DIR   (configured with -DKORVEL_BUILD_BENCHMARKS=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench=${1:?build dir}/bin/json_bench
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true >"$out"
python3 - "$out" <<'PY' | bench_goals
import json, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name, size = b["run_name"].split("/")[:2]
    runs[(name, int(size))] = b["real_time"]
print(f"{'MB':>4} {'Load ms':>9} {'nlohmann':>9} {'ratio':>6}   {'dump ms':>9} {'nlohmann':>9} {'ratio':>6}")
for size in (1, 20, 100):
    l, nl = runs[("KorvelLoad", size)], runs[("NlohmannParse", size)]
    d, nd = runs[("KorvelDump", size)], runs[("NlohmannDump", size)]
    print(f"{size:>4} {l:9.1f} {nl:9.1f} {l/nl:6.2f}   {d:9.1f} {nd:9.1f} {d/nd:6.2f}")
for name, step in (("KorvelLoad", "load"), ("KorvelDump", "dump")):
    print(f"goal {runs[(name, 100)] / runs[(name, 20)]:.2f} <= 5x growth of the {step}, 100 MB / 20 MB (linear is 5x)")
PY
for size in 20 100; do
    for library in korvel nlohmann; do "$bench" --peak=$library --mb=$size; done
done
