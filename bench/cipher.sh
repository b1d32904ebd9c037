#!/usr/bin/env bash
# The agent cipher on a 200 MB file beside `openssl enc -aes-256-cbc` with the same key and IV.
# Goal: each direction within 1.5x of `openssl enc`'s time.
# Uses the test-only cipher material. usage: bench/cipher.sh BUILD_DIR [MB]
set -euo pipefail
build=${1:?build dir}
size=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KORVEL_ROOT=$work/root
mkdir -p "$KORVEL_ROOT/etc/Korvel"
. "$here/common.sh"
bench_test_cipher "$work"
head -c $((size * 1024 * 1024)) /dev/urandom >"$work/plain"
best() {  # best wall time of three runs, in seconds
    python3 - "$@" <<'PY'
import subprocess, sys, time
times = []
for _ in range(3):
    start = time.perf_counter()
    subprocess.run(sys.argv[1:], check=True)
    times.append(time.perf_counter() - start)
print(f"{min(times):.3f}")
PY
}
probe=$build/bin/korvel_common_probe
if [ ! -x "$probe" ]; then echo "needs the probe (build with tests on)"; exit 2; fi
openssl_enc=$(best openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$work/plain" -out "$work/openssl.enc")
encrypt=$(best "$probe" encrypt "$work/plain" "$work/agent.enc")
agent=$(best "$probe" encrypt --agent "$work/plain" "$work/agent2.enc")
openssl_dec=$(best openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$work/openssl.enc" -out "$work/openssl.dec")
decrypt=$(best "$probe" decrypt "$work/agent.enc" "$work/agent.dec")
cmp "$work/openssl.enc" "$work/agent.enc" && cmp "$work/agent.enc" "$work/agent2.enc" && cmp "$work/plain" "$work/agent.dec"
python3 - "$size" "$openssl_enc" "$encrypt" "$agent" "$openssl_dec" "$decrypt" <<'PY' | bench_goals
import sys
size, oe, e, a, od, d = sys.argv[1], *map(float, sys.argv[2:])
print(f"{size} MB  openssl enc {oe:.3f}s | EncryptFile {e:.3f}s ({e/oe:.2f}x) | AgentEncryptFile {a:.3f}s ({a/oe:.2f}x)")
print(f"{size} MB  openssl enc -d {od:.3f}s | DecryptFile {d:.3f}s ({d/od:.2f}x)")
print(f"goal {e/oe:.2f} <= 1.5x time of EncryptFile / openssl enc, {size} MB")
print(f"goal {a/oe:.2f} <= 1.5x time of AgentEncryptFile / openssl enc, {size} MB")
print(f"goal {d/od:.2f} <= 1.5x time of DecryptFile / openssl enc -d, {size} MB")
PY
