#!/usr/bin/env bash
# The probe's database and command verbs, checked with the sqlite3 tool.
set -euo pipefail
probe=$1
. "$(dirname "$0")/probe_test_lib.sh"
hold_pid= writer_pid=
probe_on_exit '[ -z "$hold_pid" ] || kill "$hold_pid" 2>/dev/null'
probe_on_exit '[ -z "$writer_pid" ] || kill -9 "$writer_pid" 2>/dev/null'

data="$service/data"
db="$data/Agent.9.25.1.0.sqlite3"

"$probe" db-init "$db" >/dev/null
[ "$(sqlite3 "$db" 'PRAGMA journal_mode;')" = "wal" ] || fail "journal mode is not wal"
grep -q "Data Base V2 open successful" "$log" || fail "no open line in the log"
grep -q "Database V2 journal mode set to WAL" "$log" || fail "no WAL line in the log"

# While the probe holds the database open, both companions exist.
fifo="$root/hold"
mkfifo "$fifo"
"$probe" db-init "$db" --hold < "$fifo" > "$root/hold.out" &
hold_pid=$!
exec 3> "$fifo"
for _ in $(seq 1 100); do grep -q holding "$root/hold.out" 2>/dev/null && break; sleep 0.1; done
grep -q holding "$root/hold.out" || fail "probe did not reach the hold"
[ -f "$db-wal" ] && [ -f "$db-shm" ] || fail "no -wal/-shm while open"
exec 3>&-
wait "$hold_pid" || fail "holding probe failed"
hold_pid=

# A file that is not a database is recreated, and a stale write-ahead log goes with it.
head -c 8192 /dev/urandom > "$db"
printf 'stale' > "$db-wal"
out=$("$probe" db-init "$db")
[[ $out == *"integrity damaged"* ]] || fail "damage not seen: $out"
grep -q "Data Base V2 is Corrupt! Some data may be lost!" "$log" || fail "no corrupt line"
[ "$(sqlite3 "$db" 'pragma integrity_check')" = "ok" ] || fail "recreated file is not sound"
[ "$(sqlite3 "$db" 'PRAGMA journal_mode;')" = "wal" ] || fail "recreated file is not wal"

# The name/value store on table DATA.
"$probe" agentdata "$db" DATA set k "x'); DROP TABLE DATA;--"
[ "$("$probe" agentdata "$db" DATA get k)" = "x'); DROP TABLE DATA;--" ] || fail "agentdata get"
[ "$(sqlite3 "$db" "SELECT value FROM DATA WHERE name='k'")" = "x'); DROP TABLE DATA;--" ] || fail "stored text"
sql=$(sqlite3 "$db" "SELECT sql FROM sqlite_master WHERE name='DATA'")
for part in "id INTEGER  NOT NULL" "name TEXT  NOT NULL" "value TEXT  NOT NULL" "PK_DATA_id" "UK_DATA_name"; do
  [[ $sql == *"$part"* ]] || fail "DATA lacks '$part': $sql"
done
"$probe" agentdata "$db" DATA delete k
status=0; "$probe" agentdata "$db" DATA get k >/dev/null || status=$?
[ $status -eq 3 ] || fail "deleted name still read (status $status)"

# A writer killed with SIGKILL part-way: every number it reported committed, by either layer, is
# in the file afterwards, and the file is sound.
crash="$root/crash.sqlite3"
"$probe" db-write "$crash" 100000 > "$root/writer.out" &
writer_pid=$!
for _ in $(seq 1 300); do grep -q '^committed 400$' "$root/writer.out" 2>/dev/null && break; sleep 0.05; done
kill -9 "$writer_pid"
wait "$writer_pid" 2>/dev/null || true
writer_pid=
last=$(sed -n 's/^committed \([0-9]*\)$/\1/p' "$root/writer.out" | tail -1)
[ "${last:-0}" -ge 400 ] || fail "the writer reported ${last:-no} commit before the kill"
[ "$last" -lt 100000 ] || fail "the writer ended before the kill"
[ "$(sqlite3 "$crash" 'pragma integrity_check')" = "ok" ] || fail "file unsound after the kill"
core_rows=$(sqlite3 "$crash" "SELECT count(DISTINCT n) FROM CRASH_CORE WHERE n <= $last AND n % 2 = 1")
shared_rows=$(sqlite3 "$crash" "SELECT count(DISTINCT n) FROM CRASH_SHARED WHERE n <= $last AND n % 2 = 0")
[ "$core_rows" -eq $(( (last + 1) / 2 )) ] || fail "core layer kept $core_rows of $(( (last + 1) / 2 )) commits"
[ "$shared_rows" -eq $(( last / 2 )) ] || fail "shared layer kept $shared_rows of $(( last / 2 )) commits"

[ "$("$probe" exec 'exit 3')" = "768" ] || fail "exec 'exit 3' does not print 768"
[ "$("$probe" exec 'true')" = "0" ] || fail "exec true"
echo "1 passed, 0 failed"
