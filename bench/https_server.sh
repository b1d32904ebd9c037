#!/usr/bin/env bash
# Requests per second of the local HTTPS server: a bounded loop of curl calls (one TLS connection
# each, as the server serves one request per connection) and the in-process benchmark client.
# Usage: bench/https_server.sh [build-dir] [requests]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
count=${2:-300}
work=$(mktemp -d)
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# The server writes key.pem/cert.pem beside its executable: run a copy from a scratch folder.
cp "$build/bin/https_server_bench" "$work/"
loop() {  # label, mode: a bounded loop of curl calls against a fresh server
  LD_LIBRARY_PATH="$build/bin" "$work/https_server_bench" "$2" 120 > "$work/port" &
  server_pid=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  local url urls start end
  url="https://127.0.0.1:$(head -1 "$work/port")/ping"
  urls=$(for _ in $(seq "$count"); do printf '%s ' "$url"; done)
  start=$(date +%s.%N)
  # shellcheck disable=SC2086
  curl -s --cacert "$work/cert.pem" $urls > "$work/out"
  end=$(date +%s.%N)
  [ "$(grep -o pong "$work/out" | wc -l)" -eq "$count" ] || { echo "$1: not every request answered"; exit 1; }
  awk -v l="$1" -v n="$count" -v s="$start" -v e="$end" \
    'BEGIN{printf "%-22s %d requests in %.2f s = %.0f requests/s\n", l, n, e-s, n/(e-s)}'
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""; : > "$work/port"
}
loop "agent server (curl)" --serve
loop "minimal Beast (curl)" --serve-minimal
(cd "$work" && LD_LIBRARY_PATH="$build/bin" ./https_server_bench --benchmark_format=console 2>/dev/null | grep -E "BM_")
