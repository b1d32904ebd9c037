#!/usr/bin/env bash
# 200 MB download from one loopback HTTPS peer: the agent's file downloader beside curl
# (wall time and peak memory, best of 3). Usage: bench/download.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/common.sh"
build="$(cd "${1:-$root/build}" && pwd)"
work=$(mktemp -d)
peer_pid=""
cleanup() { [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

[ -f "$build/pki/ca.pem" ] || "$root/Tests/IO/pki/make_test_pki.sh" "$build/pki" >/dev/null
mkdir -p "$work/served" "$work/dl"
head -c 200000000 /dev/urandom > "$work/served/big.bin"
/usr/bin/python3 "$root/Tests/IO/peers/http_peer.py" --tls --cert "$build/pki/server.pem" --key "$build/pki/server.key" \
  --root "$work/served" --lifetime 600 > "$work/port" &
peer_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
url="https://127.0.0.1:$(head -1 "$work/port")/big.bin"

measure() {  # label, command...: best wall time and its peak RSS over 3 runs
  local best="" rss=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
    read -r t m < "$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; rss=$m; fi
  done
  echo "$best $rss"
}

read -r agent_t agent_m < <(SSL_CERT_FILE="$build/pki/ca.pem" KORVEL_BENCH_URL="$url" KORVEL_BENCH_DIR="$work/dl" \
  measure "$build/bin/download_bench" --once)
read -r curl_t curl_m < <(measure curl -s --cacert "$build/pki/ca.pem" -o "$work/dl/curl.bin" "$url")
cmp "$work/dl/curl.bin" "$work/served/big.bin"
rm -f "$work/dl/curl.bin"

printf "%-16s %8s %12s\n" "client" "time s" "peak RSS KB"
printf "%-16s %8s %12s\n" "file downloader" "$agent_t" "$agent_m"
printf "%-16s %8s %12s\n" "curl" "$curl_t" "$curl_m"
bench_goal "$(awk -v a="$agent_t" -v c="$curl_t" 'BEGIN{printf "%.2f", a/c}')" "<=" 1.2 "time, file downloader / curl"
