#!/usr/bin/env bash
# The copy performer placing a package into a new folder on the same file system, beside `cp` of
# the same file (wall time, best of 5). usage: bench/copy_performer.sh BUILD_DIR [MB]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
build=${1:?build dir}
size=${2:-1024}
probe=$build/bin/korvel_delvar_probe
if [ ! -x "$probe" ]; then echo "needs the probe (build with tests on)"; exit 2; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KORVEL_ROOT=$work/root
mkdir -p "$KORVEL_ROOT/etc/Korvel" "$work/Executions/1"
head -c $((size * 1024 * 1024)) /dev/urandom >"$work/Executions/1/package.bin"
cat >"$work/package.json" <<JSON
{"id": 1, "name": "package.bin", "packageActionType": 2, "destinationPath": "/Users/Shared/Bench",
 "path": "$work/Executions/1/package.bin"}
JSON
best() {  # best wall time of five runs in seconds; the target folder is removed before each run
    python3 - "$@" <<'PY'
import shutil, subprocess, sys, time
folder, command = sys.argv[1], sys.argv[2:]
times = []
for _ in range(5):
    shutil.rmtree(folder, ignore_errors=True)
    subprocess.run(["sync"], check=True)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    times.append(time.perf_counter() - start)
print(f"{min(times):.3f}")
PY
}
target=$KORVEL_ROOT/Users/Shared/Bench
cp_time=$(best "$work/cp" sh -c "mkdir -p '$work/cp' && cp '$work/Executions/1/package.bin' '$work/cp/'")
# The performer flushes the copy to disk before it renames it; cp does not: the same cp with the
# file flushed shows what the flush costs.
cp_sync_time=$(best "$work/cp" sh -c "mkdir -p '$work/cp' && cp '$work/Executions/1/package.bin' '$work/cp/' && sync '$work/cp/package.bin'")
performer_time=$(best "$target" "$probe" perform "$work/package.json")
cmp "$work/Executions/1/package.bin" "$target/package.bin"
"$probe" perform "$work/package.json" | grep -q '"status":"6"'
# The probe is a program of its own: its start (loading the shared library, the logger, the folders)
# is timed with a one-byte package, to tell it from the copy.
printf x >"$work/Executions/1/tiny.bin"
sed 's/package\.bin/tiny.bin/g' "$work/package.json" >"$work/tiny.json"
start_time=$(best "$target" "$probe" perform "$work/tiny.json")
python3 - "$size" "$cp_time" "$cp_sync_time" "$performer_time" "$start_time" <<'PY' | bench_goals
import sys
size, c, cs, p, s = sys.argv[1], *map(float, sys.argv[2:])
print(f"{size} MB  cp {c:.3f}s | cp + sync {cs:.3f}s | copy performer {p:.3f}s ({p/c:.2f}x of cp; {p/cs:.2f}x of cp + sync)")
print(f"probe start with a one-byte package {s:.3f}s; the copy without it {p - s:.3f}s ({(p - s)/c:.2f}x of cp; {(p - s)/cs:.2f}x of cp + sync)")
print(f"goal {p/c:.2f} <= 1.1x copy performer / cp")
PY
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc --all) processors"
