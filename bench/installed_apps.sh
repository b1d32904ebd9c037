#!/usr/bin/env bash
# The installed-applications parse step beside python3 doing the same work (plistlib.loads and re
# with the same two copyright patterns) on one generated document of 2,000 applications: the
# results must match; prints both wall times, the ratio (goal: within 3x) and both peak RSS.
# usage: bench/installed_apps.sh BUILD_DIR   (configured with -DKORVEL_BUILD_BENCHMARKS=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench=${1:?build dir}/bin/installed_apps_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KORVEL_ROOT="$work/root" KORVEL_TESTING=1 LC_ALL=C.UTF-8 TZ=UTC0
mkdir -p "$KORVEL_ROOT"

"$bench" --write="$work/apps.xml"
"$bench" --dump="$work/apps.xml" > "$work/ours.jsonl"
"$bench" --benchmark_format=json --benchmark_repetitions=5 --benchmark_report_aggregates_only=true > "$work/bench.json"
ours_peak=$("$bench" --peak="$work/apps.xml")

python3 - "$work/apps.xml" "$work/ours.jsonl" "$work/bench.json" "$ours_peak" <<'PY' | bench_goals
import calendar, json, plistlib, re, resource, statistics, sys, time

END = r"(?=\s*\.\s*all\s+rights?\s+reserved|\s*,?\s*(?:copyright|\(c\)|©)|\s*\.\s*$|\s*,\s*$|$)"
YEAR_FIRST = re.compile(r"(?:copyright\s*)?(?:\(c\)|©)?\s*\d{4}(?:\s*-\s*\d{2,4})?,?\s*([A-Za-z][^.\n]*?)" + END, re.I)
COMPANY_FIRST = re.compile(r"copyright\s+([A-Za-z][^.\n]*?)\.?\s+\d{4}(?:\s*-\s*\d{2,4})?" + END, re.I)
HINTS = ["Inc", "Inc.", "Corp", "Corp.", "Corporation", "Foundation", "Team", "LLC", "GmbH", "Ltd", "Ltd.", "Labs",
         "Lab", "Systems", "Technologies", "plc"]
WS = " \t\n\v\f\r"
LOWER = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")

def signer_publisher(signer):
    t = signer.strip(WS)
    if t.startswith("Developer ID Application:"):
        return t[len("Developer ID Application:"):].split("(", 1)[0].strip(WS)
    if "Apple" in t or t == "Software Signing":
        return "Apple Inc."
    return t

def company(line):
    n = line.replace("\u2013", "-").replace("\u2014", "-")
    for pattern in (YEAR_FIRST, COMPANY_FIRST):
        m = pattern.search(n)
        if m:
            return m.group(1).strip(WS)
    return ""

def info_publisher(info):
    t = info.strip(WS)
    if not t:
        return ""
    if t.startswith("Created by "):
        return t[len("Created by "):].strip(WS)
    candidates = [c for c in (company(l) for l in re.split(r"[\r\n]+", t) if l) if c]
    if not candidates:
        return ""
    for c in reversed(candidates):
        if any(c.lower().endswith(h.lower()) for h in HINTS):
            return c
    return candidates[-1]

def quote(path):
    return 'sudo rm -rf "' + re.sub(r'([\\"$`])', r"\\\1", path) + '"'

def parse(data):
    records = []
    for data_type in plistlib.loads(data):
        for app in data_type.get("_items", []):
            if "_name" not in app:
                continue
            version = app["version"].strip(WS) if "version" in app else ""
            path = app["path"].strip(WS)
            publisher = ""
            for signer in app.get("signed_by", []):
                publisher = signer_publisher(signer)
                if publisher:
                    break
            if not publisher and "info" in app:
                publisher = info_publisher(app["info"])
            records.append([app["_name"].translate(LOWER), version, calendar.timegm(app["lastModified"].timetuple()) * 1000,
                            path, "Mac-%s--%s" % (path, version), quote(path), publisher])
    return records

data = open(sys.argv[1], "rb").read()
times = []
for _ in range(5):
    start = time.perf_counter()
    reference = parse(data)
    times.append((time.perf_counter() - start) * 1000)
python_ms = statistics.median(times)
python_peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss

ours = [json.loads(line) for line in open(sys.argv[2], encoding="utf-8")]
if ours != reference:
    for a, b in zip(ours, reference):
        if a != b:
            print("MISMATCH", a, b)
            break
    sys.exit(f"results differ: {len(ours)} records beside {len(reference)}")
publishers = sum(1 for r in reference if r[6])

ours_ms = next(b["real_time"] for b in json.load(open(sys.argv[3]))["benchmarks"] if b.get("aggregate_name") == "median")
ours_peak = int(sys.argv[4].split("peak_kib ")[1])
print(f"applications {len(reference)} (publisher resolved for {publishers}); results match")
print(f"parse step: agent {ours_ms:.1f} ms, python3 {python_ms:.1f} ms, ratio {ours_ms / python_ms:.2f}")
print(f"peak RSS: agent {ours_peak} KiB, python3 {python_peak} KiB")
print(f"goal {ours_ms / python_ms:.2f} <= 3 parse step, agent / python3")
PY
