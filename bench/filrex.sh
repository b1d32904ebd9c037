#!/usr/bin/env bash
# The file harvest beside outside tools, through korvel_tabulo_probe (built with the tests):
#  - scan: a python3-made tree of 100,000 files in 2,000 folders (up to 5 deep, 40 % ".txt"/".TXT",
#    some links and FIFOs, one excluded subtree) walked by the probe and by find, alternating on a
#    warm cache; medians of the wall times, the ratio (goal <= 1.2), the walk alone as the probe
#    times it (its process start, mostly the dynamic loader, left out), peak RSS (/usr/bin/time) and
#    stat-family calls per matching file (strace -c -f);
#  - store: SaveBuffer of 10k and 100k lists and the three comparisons (1 % new, removed, modified),
#    medians; the 100k/10k ratio of each comparison (goal <= 13), the same SQL in the sqlite3 tool,
#    python3 set differences, the WAL size after the save and the time of the complete document
#    beside python3 json.dumps of the same rows.
# Usage: bench/filrex.sh [build-dir] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
build=${1:-build}
runs=${2:-5}
probe="$build/bin/korvel_tabulo_probe"
[ -x "$probe" ] || { echo "build korvel_tabulo_probe first ($probe missing)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KORVEL_ROOT="$work/root" KORVEL_TESTING=1 LC_ALL=C.UTF-8
mkdir -p "$KORVEL_ROOT"
tree=$work/tree

python3 - "$tree" <<'PY'
import os, random, sys
random.seed(7)
tree = sys.argv[1]
folders = [tree]
while len(folders) < 2000:
    parent = random.choice(folders)
    if parent.count('/') - tree.count('/') >= 5:
        continue
    path = os.path.join(parent, 'dir%04d' % len(folders))
    os.makedirs(path)
    folders.append(path)
os.makedirs(os.path.join(tree, 'excluded'))
for number in range(100000):
    folder = folders[number % len(folders)]
    kind = number % 10
    ext = '.txt' if kind < 3 else '.TXT' if kind == 3 else '.dat'
    open(os.path.join(folder, 'file%06d%s' % (number, ext)), 'w').write('x' * (number % 100))
for number in range(50):
    os.symlink(folders[number + 1], os.path.join(folders[number], 'link%02d' % number))
    os.symlink(os.path.join(folders[number], 'file%06d.txt' % number), os.path.join(folders[number + 2], 'fl%02d.txt' % number))
    os.mkfifo(os.path.join(folders[number], 'fifo%02d.txt' % number))
for number in range(500):
    open(os.path.join(tree, 'excluded', 'skip%03d.txt' % number), 'w').close()
PY

# seconds OUT COMMAND...: the wall time of COMMAND, its output into OUT.
seconds() { local out=$1 start end; shift; start=$(date +%s.%N); "$@" > "$out"; end=$(date +%s.%N); echo "$end - $start" | bc; }
probe_scan() { "$probe" scan --root "$tree" --ext .txt --ext .TXT; }
find_scan() { find "$tree" -type f \( -name '*.txt' -o -name '*.TXT' \) -printf '%h/%f\t%s\t%T@\n'; }
probe_scan > /dev/null; find_scan > /dev/null  # warm the cache
: > "$work/probe.times"; : > "$work/find.times"; : > "$work/walk.times"
for _ in $(seq 1 "$runs"); do
  seconds "$work/last.out" probe_scan >> "$work/probe.times"
  sed -n 's/^milliseconds //p' "$work/last.out" >> "$work/walk.times"  # the walk alone, without the start
  seconds /dev/null find_scan >> "$work/find.times"
done
probe_rss=$(/usr/bin/time -f %M "$probe" scan --root "$tree" --ext .txt --ext .TXT 2>&1 >/dev/null | tail -1)
find_rss=$( { /usr/bin/time -f %M find "$tree" -type f \( -name '*.txt' -o -name '*.TXT' \) -printf '%h/%f\t%s\t%T@\n' >/dev/null; } 2>&1 | tail -1)
matching=$(probe_scan | sed -n 's/^files //p')
stats() { strace -c -f -e trace=%stat,newfstatat,statx,fstat "$@" 2>&1 >/dev/null | awk '$NF ~ /stat/ {s += $4} END {print s + 0}'; }
probe_stats=$(stats "$probe" scan --root "$tree" --ext .txt --ext .TXT)
find_stats=$(stats find "$tree" -type f \( -name '*.txt' -o -name '*.TXT' \) -printf '%h/%f\t%s\t%T@\n')

python3 - "$work" "$probe_rss" "$find_rss" "$matching" "$probe_stats" "$find_stats" <<'PY' | bench_goals
import statistics, sys
work, probe_rss, find_rss, matching, probe_stats, find_stats = sys.argv[1:]
p = statistics.median(float(x) for x in open(f"{work}/probe.times"))
f = statistics.median(float(x) for x in open(f"{work}/find.times"))
w = statistics.median(float(x) for x in open(f"{work}/walk.times")) / 1000
print(f"scan: probe {p * 1000:.0f} ms, find {f * 1000:.0f} ms, ratio {p / f:.2f}")
print(f"goal {p / f:.2f} <= 1.2 scan, probe / find")
print(f"scan, the walk alone (the probe's own clock, without its start): {w * 1000:.0f} ms, ratio to find {w / f:.2f}")
print(f"scan peak RSS: probe {probe_rss} KiB, find {find_rss} KiB")
m = int(matching)
print(f"stat-family calls per matching file ({m} files): probe {int(probe_stats) / m:.2f}, find {int(find_stats) / m:.2f}")
PY

# The store: medians of `runs` fresh databases per size.
for size in 10000 100000; do
  for round in $(seq 1 "$runs"); do
    rm -rf "$KORVEL_ROOT"; mkdir -p "$KORVEL_ROOT"
    /usr/bin/time -f "rss_kb %M" "$probe" compare --files "$size" > "$work/compare-$size-$round" 2>&1 || true
  done
  db="$KORVEL_ROOT/etc/Korvel/Korvel AGENT 9/data/Agent.9.25.1.0.sqlite3"
  cp "$db" "$work/db-$size.sqlite3"
done
for size in 10000 100000; do
  db="$work/db-$size.sqlite3"
  for round in $(seq 1 "$runs"); do
    printf '%s\n' ".timer on" \
      "SELECT count(*) FROM FILREX2_LAST_INVENTORY_TEMP AS f WHERE f.absolute_path NOT IN (SELECT absolute_path FROM FILREX2_LAST_INVENTORY);" \
      "SELECT count(*) FROM FILREX2_LAST_INVENTORY AS f WHERE f.absolute_path NOT IN (SELECT absolute_path FROM FILREX2_LAST_INVENTORY_TEMP);" \
      "SELECT count(*) FROM FILREX2_LAST_INVENTORY_TEMP AS f JOIN FILREX2_LAST_INVENTORY AS b ON b.absolute_path = f.absolute_path AND b.last_modification <> f.last_modification;" \
      | sqlite3 "$db" 2>&1 | sed -n 's/^Run Time: real \([0-9.]*\).*/\1/p' | paste -sd' ' >> "$work/cli-$size"
  done
  python3 - "$db" "$runs" >> "$work/python-$size" <<'PY'
import json, sqlite3, statistics, sys, time
db, runs = sys.argv[1], int(sys.argv[2])
c = sqlite3.connect(db)
base = dict(c.execute("SELECT absolute_path, last_modification FROM FILREX2_LAST_INVENTORY"))
cur = dict(c.execute("SELECT absolute_path, last_modification FROM FILREX2_LAST_INVENTORY_TEMP"))
t = []
for _ in range(runs):
    s = time.perf_counter()
    new = cur.keys() - base.keys(); gone = base.keys() - cur.keys()
    mod = [k for k in cur.keys() & base.keys() if cur[k] != base[k]]
    t.append(time.perf_counter() - s)
rows = c.execute("SELECT p.path, f.file_name, e.extension, f.size, f.last_modification FROM FILREX2_LAST_INVENTORY f "
                 "JOIN FILREX2_FILE_PATH p ON p.id = f.id_path JOIN FILREX2_FILE_EXTENSION e ON e.id = f.id_extension").fetchall()
s = time.perf_counter()
paths = []
for path, name, ext, size, mtime in rows:
    if not paths or paths[-1]["pathName"] != path:
        paths.append({"pathName": path, "files": []})
    paths[-1]["files"].append({"filename": name, "extension": ext, "size": size, "fileStatus": -1, "lastMod": mtime})
text = json.dumps({"device": {"assetDate": 0, "guid": "bench"}, "paths": paths, "typeInventory": 0},
                  sort_keys=True, separators=(",", ":"), ensure_ascii=False)
d = time.perf_counter() - s
print(statistics.median(t) * 1000, d * 1000)
PY
done

python3 - "$work" "$runs" <<'PY' | bench_goals
import re, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
def probe(size):
    values = {}
    for r in range(1, runs + 1):
        for line in open(f"{work}/compare-{size}-{r}"):
            m = re.match(r"(\w+)_ms ([0-9.]+)", line)
            if m: values.setdefault(m.group(1), []).append(float(m.group(2)))
            m = re.match(r"rss_kb (\d+)", line)
            if m: values.setdefault("rss", []).append(float(m.group(1)))
            m = re.search(r"wal_bytes (\d+)", line)
            if m: values.setdefault("wal", []).append(float(m.group(1)))
    return {k: statistics.median(v) for k, v in values.items()}
def cli(size):
    cols = list(zip(*[map(float, l.split()) for l in open(f"{work}/cli-{size}") if l.strip()]))
    return [statistics.median(c) * 1000 for c in cols]
small, large = probe(10000), probe(100000)
cs, cl = cli(10000), cli(100000)
ps = [float(x) for x in open(f"{work}/python-10000").read().split()]
pl = [float(x) for x in open(f"{work}/python-100000").read().split()]
for i, name in enumerate(["new", "removed", "modified"]):
    print(f"{name:9} probe 10k {small[name]:7.1f} ms, 100k {large[name]:7.1f} ms, ratio {large[name] / small[name]:5.1f}; "
          f"sqlite3 CLI 10k {cs[i]:6.1f} ms, 100k {cl[i]:6.1f} ms")
print(f"python3 set differences (all three): 10k {ps[0]:.1f} ms, 100k {pl[0]:.1f} ms")
print(f"SaveBuffer 100k: {large['save']:.0f} ms, WAL after it {large['wal'] / 1e6:.1f} MB; peak RSS of the store run "
      f"10k {small['rss'] / 1024:.0f} MiB, 100k {large['rss'] / 1024:.0f} MiB")
print(f"complete document of 100k rows: probe {large['document']:.0f} ms, python3 json.dumps {pl[1]:.0f} ms")
for name in ["new", "removed", "modified"]:
    print(f"goal {large[name] / small[name]:.1f} <= 13 comparison of the {name} files, 100k / 10k")
PY
