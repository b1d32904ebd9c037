#!/usr/bin/env bash
# The probe creates the module tables in a database file that the sqlite3 tool then reads.
set -euo pipefail
probe=$1
. "$(dirname "$0")/../Tools/probe_test_lib.sh"

data="$service/data"
tables() { sqlite3 "$1" "SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"; }

db="$data/Agent.9.25.1.0.sqlite3"
[ "$("$probe" db-schemas "$db")" = created ] || fail "first run"
[ "$(tables "$db")" = 41 ] || fail "expected 41 tables, got $(tables "$db")"
[ "$(sqlite3 "$db" "SELECT group_concat(id || ':' || state) FROM FILREX2_STATES_HARVERSTING")" = \
  "1:NONE,2:DONE,3:HARVERSTING,4:SAVE_BUFFER,5:GENERATING_JSON" ] || fail "harvest states"
before=$(sqlite3 "$db" "SELECT total(seq) FROM sqlite_sequence")
[ "$("$probe" db-schemas "$db")" = created ] || fail "second run"
[ "$(sqlite3 "$db" "SELECT total(seq) FROM sqlite_sequence")" = "$before" ] || fail "second run inserted rows"

# An index under a table's name stops its schema there.
broken="$data/broken.sqlite3"
sqlite3 "$broken" "CREATE TABLE z(a); CREATE INDEX METERIX_USER ON z(a);"
status=0
out=$("$probe" db-schemas "$broken") || status=$?
[ "$out" = incomplete ] && [ $status -eq 1 ] || fail "injected failure: '$out' status $status"
[ "$(tables "$broken")" = 24 ] || fail "expected 23 module tables and z, got $(tables "$broken")"
[ "$(sqlite3 "$broken" "SELECT count(*) FROM sqlite_master WHERE name IN ('METERIX_USAGE', 'SERVER_DATA')")" = 0 ] ||
  fail "tables after the failure were created"
grep -q "Unable to create METERIX Table" "$log" || fail "no schema failure line"
echo "1 passed, 0 failed"
