#!/usr/bin/env bash
# The outbox chain (zip, agent cipher, move into the out folder) on 1, 50 and 200 MB documents,
# beside `zip -q` piped into `openssl enc -aes-256-cbc` with the same key and IV: wall time and
# peak memory. Goal: at most 1.0x the outside pipeline's time at each size, and peak memory flat
# (streaming): the peak of the largest document within 10 % of the smallest one's, the bound
# log_collection.sh uses for its folders.
# Uses the test-only cipher material. usage: bench/outbox_chain.sh BUILD_DIR [MB...]
set -euo pipefail
build=${1:?build dir}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 50 200)
here=$(cd "$(dirname "$0")" && pwd)
probe=$build/bin/korvel_common_probe
[ -x "$probe" ] || { echo "needs the probe (build with tests on)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KORVEL_ROOT=$work/root
mkdir -p "$KORVEL_ROOT/etc/Korvel"
. "$here/common.sh"
bench_test_cipher "$work"

run() { bench_best_of_three "$@"; }
peaks=()

for size in "${sizes[@]}"; do
    # A document like an inventory: JSON records, compressible.
    python3 - "$work/doc.jsontabulo" "$size" <<'PY'
import json, sys
target, megabytes = sys.argv[1], int(sys.argv[2])
with open(target, 'w') as out:
    i = 0
    while out.tell() < megabytes * 1024 * 1024:
        out.write(json.dumps({"path": f"/Applications/App{i}.app/Contents/MacOS/app{i}", "size": i * 4096 + 17,
                              "version": f"{i % 13}.{i % 7}.{i % 5}", "md5": f"{i * 2654435761 % 2**32:08x}" * 4}) + ",\n")
        i += 1
PY
    cp "$work/doc.jsontabulo" "$work/ref.jsontabulo"
    outside=$(run bash -c "cd '$work' && zip -q -X - ref.jsontabulo | openssl enc -aes-256-cbc -K $key -iv $iv -out ref.enc")
    ours=$(run bash -c "cp '$work/ref.jsontabulo' '$work/doc.jsontabulo' && '$probe' outbox '$work/doc.jsontabulo' >/dev/null")
    copy=$(run cp "$work/ref.jsontabulo" "$work/doc.jsontabulo")
    peaks+=("$(cut -d' ' -f2 <<< "$ours")")
    python3 - "$size" $outside $ours $copy <<'PY' | bench_goals
import sys
size = sys.argv[1]
ot, om, ct, cm, pt, pm = map(float, sys.argv[2:])
ct -= pt  # the chain's run includes copying the document back in place
print(f"{size:>4} MB  zip|openssl {ot:.3f}s  chain {ct:.3f}s ({ct/ot:.2f}x)  peak RSS outside {om/1024:.0f} MB, chain {cm/1024:.0f} MB")
print(f"goal {ct/ot:.2f} <= 1.0x time of the chain / zip|openssl, {size} MB")
PY
done
if [ ${#sizes[@]} -gt 1 ]; then
    bench_goal "$(awk -v l="${peaks[-1]}" -v s="${peaks[0]}" 'BEGIN{printf "%.3f", l/s}')" "<=" 1.10 \
        "peak RSS of the chain, ${sizes[-1]} MB / ${sizes[0]} MB"
fi
