#!/usr/bin/env bash
# Log collection: action 32032 "LogsRequest" (log_collection_bench: zip of the logs folder, agent
# cipher, move into the out folder) on folders of many log files, beside `zip -qr` piped into
# `openssl enc -aes-256-cbc` with the same key and IV: wall time (best of three), processor time
# (one run) and peak memory.
# Goal: within 1.2x of the outside tools' time, peak memory flat in the folder size.
# Uses the test-only cipher material. usage: bench/log_collection.sh BUILD_DIR [MiB...] (default 50 150)
set -euo pipefail
build=${1:?build dir}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(50 150)
here=$(cd "$(dirname "$0")" && pwd)
bench=$build/bin/log_collection_bench
[ -x "$bench" ] || { echo "missing $bench (configure with -DKORVEL_BUILD_TESTS=ON -DKORVEL_BUILD_BENCHMARKS=ON)"; exit 2; }
for tool in zip openssl; do command -v "$tool" > /dev/null || { echo "needs $tool"; exit 2; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KORVEL_ROOT=$work/root KORVEL_BENCH_DIR=$work
service="$KORVEL_ROOT/etc/Korvel/Korvel AGENT 9"
logs="$service/logs"
. "$here/common.sh"
bench_test_cipher "$work"

peaks=()
for size in "${sizes[@]}"; do
    rm -rf "$service"
    mkdir -p "$logs"
    # Rotated agent logs: lines like the logger's, 200 folders of files about 100 KiB each.
    python3 - "$logs" "$size" <<'PY'
import os, random, sys
folder, mebibytes = sys.argv[1], int(sys.argv[2])
random.seed(7)
target, written, n = mebibytes * 1024 * 1024, 0, 0
words = ["REST", "register", "upload", "schedule", "action", "MQTT", "node", "answer", "module", "task"]
while written < target:
    sub = os.path.join(folder, f"day{n % 200:03d}")
    os.makedirs(sub, exist_ok=True)
    with open(os.path.join(sub, f"Korvel.Agent.{n}.log"), "w") as out:
        while out.tell() < 100 * 1024:
            out.write(f"2026-12-{1 + n % 28:02d} {random.randrange(24):02d}:{random.randrange(60):02d}:"
                      f"{random.randrange(60):02d}.{random.randrange(1000):03d} INF TH:{random.randrange(90000)} "
                      f"{' '.join(random.choice(words) for _ in range(6))} id={random.getrandbits(48):x}\n")
        written += out.tell()
    n += 1
print(n, file=sys.stderr)
PY
    outside=$(bench_best_of_three bash -c "cd '$logs' && zip -qr - . | openssl enc -aes-256-cbc -K $key -iv $iv -out '$work/ref.enc'")
    ours=$(bench_best_of_three bash -c "rm -rf '$service/out' && '$bench' --once")
    outside_cpu=$(bench_cpu_seconds bash -c "cd '$logs' && zip -qr - . | openssl enc -aes-256-cbc -K $key -iv $iv -out '$work/ref.enc'")
    ours_cpu=$(bench_cpu_seconds bash -c "rm -rf '$service/out' && '$bench' --once")
    peaks+=("$(cut -d' ' -f2 <<< "$ours")")
    python3 - "$size" "$(stat -c %s "$work/ref.enc")" "$(du -sb "$service/out" | cut -f1)" $outside $ours $outside_cpu $ours_cpu <<'PY' | bench_goals
import sys
size, ref_bytes, our_bytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
ot, om, ct, cm, oc, cc = map(float, sys.argv[4:])
print(f"{size:>4} MiB  zip|openssl {ot:.3f}s ({ref_bytes} B)  32032 {ct:.3f}s ({our_bytes} B, {ct/ot:.2f}x)"
      f"  processor time {oc:.3f}s / {cc:.3f}s ({cc/oc:.2f}x)  peak RSS outside {om/1024:.0f} MB, 32032 {cm/1024:.0f} MB")
print(f"goal {ct/ot:.2f} <= 1.2x time of 32032 / zip|openssl, {size} MiB")
PY
done
# Flat: the peak of the largest folder within 10 % of the smallest one's.
if [ ${#sizes[@]} -gt 1 ]; then
    bench_goal "$(awk -v l="${peaks[-1]}" -v s="${peaks[0]}" 'BEGIN{printf "%.3f", l/s}')" "<=" 1.10 \
        "peak RSS of 32032, ${sizes[-1]} MiB / ${sizes[0]} MiB"
fi
