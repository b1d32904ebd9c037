#!/usr/bin/env bash
# The incremental comparison beside a plain python3 diff of the same rules: pairs of full documents
# with 5,000 and 50,000 installed applications (5 % removed, 10 % of the rest changed, 5 % new,
# shuffled), GenerateIncrementalInventoryTabulo on documents in memory beside the reference's diff
# step alone (medians of 5 or more runs); goals: at 50,000 at most 1.0x the reference, and growth
# from 5,000 to 50,000 at most 12x. The probe's result must equal the reference's ("device" set
# aside); its peak RSS at 50,000 is printed too.
# usage: bench/inventory_diff.sh BUILD_DIR   (configured with tests and benchmarks)
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench=$build/bin/inventory_diff_bench
probe=$build/bin/korvel_tabulo_probe
for program in "$bench" "$probe"; do [ -x "$program" ] || { echo "build $(basename "$program") first"; exit 2; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8 KORVEL_DIFF_DIR=$work KORVEL_ROOT=$work/root KORVEL_TESTING=1
mkdir -p "$KORVEL_ROOT"

for count in 5000 50000; do
  python3 "$here/inventory_diff_generate.py" "$count" 7 "$work/$count-previous.json" "$work/$count-current.json"
  python3 "$here/inventory_diff_reference.py" "$work/$count-previous.json" "$work/$count-current.json" 7 \
    > "$work/$count-reference.json" 2> "$work/$count-reference.seconds"
  status=0
  "$probe" inventory-diff "$work/$count-previous.json" "$work/$count-current.json" > "$work/$count-probe.json" || status=$?
  [ "$status" = 0 ] || { echo "the probe failed at $count (status $status)"; exit 1; }
  python3 - "$work/$count-probe.json" "$work/$count-reference.json" <<'PY' || { echo "results differ at $count"; exit 1; }
import json, sys
probe = json.loads(open(sys.argv[1], encoding="utf-8").read())
reference = json.loads(open(sys.argv[2], encoding="utf-8").read())
probe.pop("device")
assert probe == reference
PY
done
peak=$( { /usr/bin/time -f %M "$probe" inventory-diff "$work/50000-previous.json" "$work/50000-current.json" > /dev/null; } 2>&1 | tail -1)

"$bench" --benchmark_format=json --benchmark_repetitions=5 --benchmark_report_aggregates_only=true > "$work/bench.json"
python3 - "$work/bench.json" "$work/5000-reference.seconds" "$work/50000-reference.seconds" "$peak" <<'PY' | bench_goals
import json, sys
runs = {int(b["run_name"].split("/")[1]): b["real_time"] / 1000.0 for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
reference = {5000: float(open(sys.argv[2]).read()), 50000: float(open(sys.argv[3]).read())}
print(f"{'entries':>8} {'comparison s':>13} {'python s':>9} {'ratio':>6}")
for count in (5000, 50000):
    print(f"{count:>8} {runs[count]:13.4f} {reference[count]:9.4f} {runs[count] / reference[count]:6.2f}")
ratio = runs[50000] / reference[50000]
growth = runs[50000] / runs[5000]
print(f"probe peak RSS at 50,000: {sys.argv[4]} KiB")
print(f"goal {ratio:.2f} <= 1.0x comparison at 50,000, agent / reference")
print(f"goal {growth:.1f} <= 12x growth of the comparison 5,000 -> 50,000 (linear is 10)")
PY
