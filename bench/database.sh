#!/usr/bin/env bash
# Runs database_bench beside the sqlite3 tool doing the same 10k INSERTs on a WAL file with the
# agent's connection settings (WAL, synchronous NORMAL; the bare C API case of the bench uses them
# too): autocommit, and all in one transaction. Prints statements per second (medians of
# alternating rounds), the ratios and the goal: the unit of work within 1.5x the bare insert.
# Usage: bench/database.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
build=${1:-build}
bench="$build/bin/database_bench"
[ -x "$bench" ] || { echo "build with -DKORVEL_BUILD_BENCHMARKS=ON first ($bench missing)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KORVEL_ROOT="$work/root"
mkdir -p "$KORVEL_ROOT"
runs=3
count=10000

# The agent's connection settings: WAL (set when the file is made) and synchronous NORMAL, which
# is a setting of the connection and so comes first in each run.
settings="PRAGMA synchronous = NORMAL;"
for i in $(seq 1 $count); do printf "INSERT INTO T (name, value) VALUES ('k%d', 'value');\n" "$i"; done \
  > "$work/statements.sql"
{ echo "$settings"; cat "$work/statements.sql"; } > "$work/inserts.sql"
{ echo "$settings"; echo "BEGIN;"; cat "$work/statements.sql"; echo "COMMIT;"; } > "$work/transaction.sql"

# Statements per second of the sqlite3 tool running one SQL file on a fresh WAL file.
cli_rate() {
  rm -f "$work/cli.sqlite3"*
  sqlite3 "$work/cli.sqlite3" "PRAGMA journal_mode=WAL;" \
    "CREATE TABLE T (id INTEGER PRIMARY KEY, name TEXT, value TEXT);" >/dev/null
  local start end
  start=$(date +%s.%N)
  sqlite3 "$work/cli.sqlite3" < "$1"
  end=$(date +%s.%N)
  python3 -c "print($count / ($end - $start))"
}

# Rounds alternate between the benchmark and the tool, so that both meet the same disk.
for round in $(seq 1 $runs); do
  "$bench" --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true --benchmark_format=json \
    > "$work/bench-$round.json"
  cli_rate "$work/inserts.sql" >> "$work/cli-auto"
  cli_rate "$work/transaction.sql" >> "$work/cli-txn"
done

python3 - "$work" "$runs" <<'PY' | bench_goals
import json, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
samples = {}
for r in range(1, runs + 1):
    for b in json.load(open(f"{work}/bench-{r}.json"))["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        samples.setdefault(b["run_name"].split("/")[0], []).append(b["items_per_second"])
        # Both cases that report their connection's setting must run at NORMAL (1), as the tool does.
        if b.get("synchronous", 1) != 1:
            sys.exit(f"{b['run_name']} ran at synchronous {b['synchronous']:.0f}, not NORMAL (1)")
rates = {name: statistics.median(values) for name, values in samples.items()}
cli_auto = statistics.median(float(x) for x in open(f"{work}/cli-auto"))
cli_txn = statistics.median(float(x) for x in open(f"{work}/cli-txn"))
print(f"{'case':34} {'statements/s':>14} {'vs CLI autocommit':>18} {'vs CLI one txn':>15}")
def row(label, rate):
    print(f"{label:34} {rate:14.0f} {cli_auto / rate:17.2f}x {cli_txn / rate:14.2f}x")
row("sqlite3 CLI autocommit", cli_auto)
row("sqlite3 CLI one transaction", cli_txn)
for name, label in [("BM_SqliteAutocommitInsert", "bare SQLite autocommit (C API)"),
                    ("BM_UnitOfWorkInsertCommit", "unit of work + commit"),
                    ("BM_AgentDataSetString", "AgentData::SetString"),
                    ("BM_UnitOfWorkContended", "unit of work, 8 threads")]:
    if name in rates:
        row(label, rates[name])
uow, bare = rates.get("BM_UnitOfWorkInsertCommit"), rates.get("BM_SqliteAutocommitInsert")
if uow and bare:
    print(f"unit of work cost / CLI autocommit: {cli_auto / uow:.2f}x")
    print(f"goal {bare / uow:.2f} <= 1.5 unit of work cost / bare autocommit insert")
PY
