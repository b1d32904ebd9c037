#!/usr/bin/env bash
# A harvest run killed with SIGKILL at spread moments of its save never leaves a partial list: the
# file table holds the whole previous list or the whole new one, and the file stays sound.
set -euo pipefail
probe=$1
. "$(dirname "$0")/../Tools/probe_test_lib.sh"
tree=$root/tree
python3 - "$tree" <<'PY'
import os, sys
tree = sys.argv[1]
for folder in range(250):
    path = os.path.join(tree, 'd%03d' % folder)
    os.makedirs(path)
    for number in range(200):
        open(os.path.join(path, 'f%03d.txt' % number), 'w').close()
PY
db="$service/data/Agent.9.25.1.0.sqlite3"
files() { sqlite3 "$db" 'SELECT count(*) FROM FILREX2_LAST_INVENTORY;'; }
"$probe" run --root "$tree" --ext .txt > /dev/null 2>&1 || true
previous=$(files)
[ "$previous" = 50000 ] || fail "the first run stored $previous files"

# Each round the tree gains 10 files, so the list a round stores differs from the stored one.
kept=0
replaced=0
for round in 1 2 3 4 5 6 7 8 9 10; do
  python3 - "$tree" "$round" <<'PY'
import os, sys
for number in range(10):
    open(os.path.join(sys.argv[1], 'd000', 'new_%s_%d.txt' % (sys.argv[2], number)), 'w').close()
PY
  next=$(find "$tree" -type f -name '*.txt' | wc -l)
  "$probe" run --root "$tree" --ext .txt > /dev/null 2>&1 &
  pid=$!
  # Wait (bounded) until the run has begun saving, then kill it a little later each round.
  for _ in $(seq 1 1000); do
    [ "$(sqlite3 "$db" 'SELECT id_state_harverting FROM FILREX2_CURRENT_STATUS;' 2>/dev/null)" = 4 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  delay=$(printf '0.%02d' $(((round - 1) * 8)))
  sleep "$delay"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$(sqlite3 "$db" 'PRAGMA integrity_check;')" = ok ] || fail "round $round: integrity check failed"
  now=$(files)
  [ "$now" = "$previous" ] || [ "$now" = "$next" ] || fail "round $round: $now files, expected $previous or $next"
  paths=$(sqlite3 "$db" 'SELECT count(*) FROM FILREX2_FILE_PATH;')
  [ "$paths" = 250 ] || fail "round $round: $paths folders"
  echo "round $round: killed ${delay} s into the save, $now files"
  [ "$now" = "$previous" ] && kept=$((kept + 1)) || replaced=$((replaced + 1))
  previous=$now
done
echo "kept $kept, replaced $replaced"
echo ok
