#!/usr/bin/env bash
# Name resolution and the proxy tunnel seen from a shell: a canned proxy (python, loopback) answers
# the CONNECT request; what the probe prints and what the proxy received are checked.
set -uo pipefail
probe=$1
. "$(dirname "$0")/probe_test_lib.sh"

out=$("$probe" resolve localhost:8080) || fail "resolve localhost:8080 failed: $out"
[ "$out" = $'host: localhost\nport: 8080\naddress: 127.0.0.1 8080' ] || fail "resolve printed: $out"
out=$("$probe" resolve https://127.0.0.1 ipv6) || fail "resolve https failed: $out"
[ "$(echo "$out" | tail -1)" = "address: 127.0.0.1 443" ] || fail "resolve https printed: $out"
out=$("$probe" resolve ::1 2>&1) && fail "an IPv6 literal resolved: $out"
echo "$out" | grep -qx "port: :1" || fail "an IPv6 literal was not split at its first colon: $out"

# One-connection proxy stand-in: records the request head, answers with $2, then waits for the close.
canned() {
  /usr/bin/python3 - "$1" "$2" <<'PY' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
server.settimeout(30)
print(server.getsockname()[1], flush=True)
connection, _ = server.accept()
connection.settimeout(30)
head = b""
while b"\r\n\r\n" not in head:
    chunk = connection.recv(4096)
    if not chunk:
        break
    head += chunk
open(sys.argv[1], "wb").write(head)
answer = sys.argv[2].encode().decode("unicode_escape").encode("latin-1")
if answer:
    connection.sendall(answer)
try:
    connection.recv(1)
except OSError:
    pass
PY
}

run_tunnel() {  # answer, probe arguments after the proxy...: sets out, status, head
  local answer=$1; shift
  rm -f "$root/head" "$root/port"
  canned "$root/head" "$answer" > "$root/port"
  local pid=$!
  for _ in $(seq 100); do [ -s "$root/port" ] && break; sleep 0.05; done
  out=$("$probe" tunnel 127.0.0.1 "$(cat "$root/port")" "$@" 2>&1); status=$?
  wait $pid
  head=$(od -c "$root/head" 2>/dev/null | tr -s ' ')
}

run_tunnel 'HTTP/1.1 200 Connection established\r\n\r\n' 127.0.0.1:9443 user pass
[ $status -eq 0 ] && [ "$out" = "tunnel open" ] || fail "tunnel through the canned proxy: $status $out"
[ "$(cat "$root/head"; echo .)" = $'CONNECT 127.0.0.1:9443 HTTP/1.1\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n.' ] \
  || fail "request bytes: $head"
grep -q "dXNlcjpwYXNz\|pass" "$log" 2>/dev/null && fail "the credentials reached the log"

run_tunnel 'HTTP/1.1 407 Proxy Authentication Required\r\n\r\n' 127.0.0.1:9443
[ $status -eq 1 ] && [ "$out" = "tunnel failed: Tunnel could not be created. Authentication needed" ] \
  || fail "407: $status $out"
[ "$(cat "$root/head"; echo .)" = $'CONNECT 127.0.0.1:9443 HTTP/1.1\r\n\r\n.' ] || fail "request without credentials: $head"

run_tunnel '' 127.0.0.1:9443 --timeout 200
[ $status -eq 1 ] && echo "$out" | grep -q "^tunnel failed: .*timed out" || fail "silent proxy: $status $out"
echo "probe network: ok"
