#!/usr/bin/env bash
# The queue of process messages ("OUTPUT_MQ"): 10,000 Enqueue calls, then Top(false) and the delete
# of each row, through OutputQueue on a real database file in WAL mode, beside the sqlite3 tool
# running the same statements (INSERT; SELECT of the oldest row; DELETE by id), one transaction per
# statement, on a file with the same table and the agent's connection settings (WAL, synchronous
# NORMAL). Alternating runs; medians of wall time and the ratio (goal <= 1.5), CPU time beside them.
# Usage: bench/output_queue.sh [build-dir] [runs]   (built with -DKORVEL_BUILD_BENCHMARKS=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
build=${1:-build}
runs=${2:-5}
bench="$build/bin/output_queue_bench"
[ -x "$bench" ] || { echo "missing $bench (configure with -DKORVEL_BUILD_BENCHMARKS=ON)"; exit 2; }
command -v sqlite3 > /dev/null || { echo "needs the sqlite3 tool"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KORVEL_BENCH_DIR=$work

# One run of ours first: it leaves the empty table whose schema the sqlite3 runs start from.
"$bench" --once > /dev/null
sqlite3 "$work/queue.sqlite3" '.schema OUTPUT_MQ' > "$work/schema.sql"

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
n = 10000
# synchronous is a setting of the connection: each run of the tool starts with the agent's.
settings = "PRAGMA synchronous = NORMAL;\n"
with open(f"{work}/enqueue.sql", "w") as out:
    out.write(settings)
    for i in range(1, n + 1):
        value = '{"requestId":%d,"status":2,"result":"Task finished","taskName":"Register now"}' % i
        out.write("INSERT INTO OUTPUT_MQ (action_code, product_id, value) VALUES (507, 0, '%s');\n" % value)
with open(f"{work}/drain.sql", "w") as out:
    out.write(settings)
    for i in range(1, n + 1):
        out.write("SELECT id, product_id, action_code, value FROM OUTPUT_MQ ORDER BY id ASC LIMIT 1;\n")
        out.write("DELETE FROM OUTPUT_MQ WHERE id = %d;\n" % i)
PY

# cli_once: a fresh file with the table in WAL mode, then the two phases, each timed.
cli_once() {
  local db=$work/cli.sqlite3
  rm -f "$db" "$db-wal" "$db-shm"
  { cat "$work/schema.sql"; echo "PRAGMA journal_mode=WAL;"; } | sqlite3 "$db" > /dev/null
  /usr/bin/time -f "%e %U %S" -o "$work/t1" sqlite3 "$db" < "$work/enqueue.sql" > /dev/null
  /usr/bin/time -f "%e %U %S" -o "$work/t2" sqlite3 "$db" < "$work/drain.sql" > /dev/null
  [ "$(sqlite3 "$db" 'select count(*) from OUTPUT_MQ')" = 0 ] || { echo "the sqlite3 run left rows"; exit 1; }
  read -r e1 u1 s1 < "$work/t1"; read -r e2 u2 s2 < "$work/t2"
  echo "$e1 $e2 $(echo "$u1 + $s1 + $u2 + $s2" | bc)" >> "$work/cli.times"
}
ours_once() {
  /usr/bin/time -f "%U %S" -o "$work/t3" "$bench" --once > "$work/ours.out"
  read -r u s < "$work/t3"
  echo "$(awk '/^enqueue_ms/ {print $2 / 1000}' "$work/ours.out") $(awk '/^drain_ms/ {print $2 / 1000}' "$work/ours.out") \
$(echo "$u + $s" | bc)" >> "$work/ours.times"
}
: > "$work/cli.times"; : > "$work/ours.times"
for _ in $(seq 1 "$runs"); do
  ours_once
  cli_once
done

python3 - "$work" "$runs" <<'PY' | bench_goals
import statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
def medians(name):
    rows = [list(map(float, l.split())) for l in open(f"{work}/{name}.times") if l.strip()]
    return [statistics.median(c) for c in zip(*rows)] + [statistics.median(r[0] + r[1] for r in rows)]
ours, cli = medians("ours"), medians("cli")
print(f"OUTPUT_MQ, 10,000 messages, median of {runs} alternating runs (wall s; CPU s of the whole run)")
for i, phase in enumerate(["enqueue", "Top(false) + delete"]):
    print(f"  {phase:20} OutputQueue {ours[i]:.3f} s, sqlite3 CLI {cli[i]:.3f} s, ratio {ours[i] / cli[i]:.2f}")
print(f"  {'whole cycle':20} OutputQueue {ours[3]:.3f} s, sqlite3 CLI {cli[3]:.3f} s, ratio {ours[3] / cli[3]:.2f}")
print(f"  CPU time             OutputQueue {ours[2]:.3f} s, sqlite3 CLI {cli[2]:.3f} s")
print(f"goal {ours[3] / cli[3]:.2f} <= 1.5 whole cycle, OutputQueue / sqlite3 CLI")
PY
