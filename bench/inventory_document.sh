#!/usr/bin/env bash
# The asset-inventory document of a large machine (5,000 applications, 200 services, 150 users and
# 150 groups, 20 printers and shared folders, ...) written by json::JSON beside nlohmann-json
# building the same tree from the same filled document and dumping it (the program stops when the
# two texts are not the same bytes): (a) the document's JSON value, (b) strUgly of it, (c) both;
# goals: (c) within 1.5x of nlohmann's build plus dump, (b) no slower than nlohmann's dump. Peak
# resident memory of each step, and the read-back time (read_json plus the document reader). The
# ratios use processor time, which a busy machine disturbs less than the wall time.
# usage: bench/inventory_document.sh BUILD_DIR   (configured with -DKORVEL_BUILD_BENCHMARKS=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench=${1:?build dir}/bin/inventory_document_bench
[ -x "$bench" ] || { echo "build inventory_document_bench first ($bench missing)"; exit 2; }
export LC_ALL=C.UTF-8
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_format=json --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.5 >"$out"
python3 - "$out" <<'PY' | bench_goals
import json, sys
runs = {b["run_name"]: b["cpu_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
a, b, c = runs["DocumentToJson"], runs["StrUgly"], runs["DocumentToText"]
nb, nd, nc = runs["NlohmannBuild"], runs["NlohmannDump"], runs["NlohmannBuildAndDump"]
print(f"{'step (processor ms)':<28} {'json::JSON':>14} {'nlohmann':>12} {'ratio':>6}")
print(f"{'(a) build the value':<28} {a:14.2f} {nb:12.2f} {a/nb:6.2f}")
print(f"{'(b) compact text':<28} {b:14.2f} {nd:12.2f} {b/nd:6.2f}")
print(f"{'(c) both':<28} {c:14.2f} {nc:12.2f} {c/nc:6.2f}")
print(f"goal {b/nd:.2f} <= 1.0x (b) compact text, json::JSON / nlohmann")
print(f"goal {c/nc:.2f} <= 1.5x (c) value and text, json::JSON / nlohmann")
PY
for step in json strugly both nlohmann-build nlohmann-dump nlohmann-both; do "$bench" --peak=$step; done
"$bench" --readback
