#!/usr/bin/env bash
# 256 MiB from a loopback HTTPS source (openssl s_server -WWW) through tinyproxy with Basic proxy
# authorization: TcpSocket + ProxyTunnel + SslSocket + SocketStream beside curl -p -x (best wall
# time of 3). Usage: bench/proxy_tunnel.sh [build-dir]   (the build needs -DKORVEL_BUILD_BENCHMARKS=ON)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/common.sh"
build="$(cd "${1:-$root/build}" && pwd)"
work=$(mktemp -d)
source_pid=""; proxy_pid=""
cleanup() {
  [ -n "$source_pid" ] && kill "$source_pid" 2>/dev/null
  [ -n "$proxy_pid" ] && kill "$proxy_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
[ -f "$build/pki/ca.pem" ] || "$root/Tests/IO/pki/make_test_pki.sh" "$build/pki" >/dev/null
mkdir -p "$work/served"
head -c 268435456 /dev/urandom > "$work/served/big.bin"

target_port=$(free_port)
(cd "$work/served" && exec openssl s_server -quiet -WWW -accept "127.0.0.1:$target_port" \
  -cert "$build/pki/server.pem" -key "$build/pki/server.key" >/dev/null 2>&1) &
source_pid=$!
proxy_port=$(free_port)
cat > "$work/tinyproxy.conf" <<CONF
Port $proxy_port
Listen 127.0.0.1
Allow 127.0.0.1
Timeout 60
MaxClients 8
LogLevel Warning
LogFile "$work/tinyproxy.log"
ConnectPort $target_port
BasicAuth user pass
CONF
/usr/bin/tinyproxy -d -c "$work/tinyproxy.conf" >/dev/null 2>&1 &
proxy_pid=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$proxy_port") 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$target_port") 2>/dev/null && break
  sleep 0.1
done

measure() {  # command...: best wall time over 3 runs
  local best=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null
    t=$(tail -1 "$work/time")
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
  done
  echo "$best"
}

agent_t=$(SSL_CERT_FILE="$build/pki/ca.pem" KORVEL_BENCH_PROXY_PORT=$proxy_port KORVEL_BENCH_TARGET_PORT=$target_port \
  KORVEL_BENCH_PATH=/big.bin measure "$build/bin/proxy_tunnel_bench" --once)
bare_t=$(SSL_CERT_FILE="$build/pki/ca.pem" KORVEL_BENCH_PROXY_PORT=$proxy_port KORVEL_BENCH_TARGET_PORT=$target_port \
  KORVEL_BENCH_PATH=/big.bin KORVEL_BENCH_TIMEOUT_MS=0 measure "$build/bin/proxy_tunnel_bench" --once)
curl_t=$(measure curl -s -p -x "http://user:pass@127.0.0.1:$proxy_port" --cacert "$build/pki/ca.pem" \
  -o /dev/null "https://127.0.0.1:$target_port/big.bin")

printf "%-24s %8s\n" "client" "time s"
printf "%-24s %8s\n" "socket stream + tunnel" "$agent_t"
printf "%-24s %8s\n" "  (no watchdog)" "$bare_t"
printf "%-24s %8s\n" "curl -p -x" "$curl_t"
bench_goal "$(awk -v a="$agent_t" -v c="$curl_t" 'BEGIN{printf "%.2f", a/c}')" "<=" 1.5 "time, socket stream + tunnel / curl -p -x"
