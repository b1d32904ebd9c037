#!/usr/bin/env bash
# Runs database_bench beside the sqlite3 tool doing the same 10k INSERTs on a WAL file with the
# same synchronous setting (SQLite's default, FULL): autocommit, and all in one transaction.
# Prints statements per second and the ratios. Usage: bench/database.sh [build-dir]
set -euo pipefail
build=${1:-build}
bench="$build/bin/database_bench"
[ -x "$bench" ] || { echo "build with -DKORVEL_BUILD_BENCHMARKS=ON first ($bench missing)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KORVEL_ROOT="$work/root"
mkdir -p "$KORVEL_ROOT"
runs=3
count=10000

"$bench" --benchmark_repetitions=$runs --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_format=json \
  > "$work/bench.json"

{
  for i in $(seq 1 $count); do printf "INSERT INTO T (name, value) VALUES ('k%d', 'value');\n" "$i"; done
} > "$work/inserts.sql"
{ echo "BEGIN;"; cat "$work/inserts.sql"; echo "COMMIT;"; } > "$work/transaction.sql"

# Median statements per second of the sqlite3 tool over $runs runs of one SQL file.
cli_rate() {
  local sql=$1 rates=()
  for _ in $(seq 1 $runs); do
    rm -f "$work/cli.sqlite3"*
    sqlite3 "$work/cli.sqlite3" "PRAGMA journal_mode=WAL;" \
      "CREATE TABLE T (id INTEGER PRIMARY KEY, name TEXT, value TEXT);" >/dev/null
    local start end
    start=$(date +%s.%N)
    sqlite3 "$work/cli.sqlite3" < "$sql"
    end=$(date +%s.%N)
    rates+=("$(python3 -c "print($count / ($end - $start))")")
  done
  printf '%s\n' "${rates[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p"
}
cli_auto=$(cli_rate "$work/inserts.sql")
cli_txn=$(cli_rate "$work/transaction.sql")

python3 - "$work/bench.json" "$cli_auto" "$cli_txn" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
cli_auto, cli_txn = float(sys.argv[2]), float(sys.argv[3])
rates = {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") == "median":
        rates[b["run_name"].split("/")[0]] = b["items_per_second"]
print(f"{'case':34} {'statements/s':>14} {'vs CLI autocommit':>18} {'vs CLI one txn':>15}")
def row(name, rate):
    print(f"{name:34} {rate:14.0f} {cli_auto / rate:17.2f}x {cli_txn / rate:14.2f}x")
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
    print(f"unit of work cost / bare autocommit insert: {bare / uow:.2f}x (goal <= 1.5x); "
          f"/ CLI autocommit: {cli_auto / uow:.2f}x")
PY
