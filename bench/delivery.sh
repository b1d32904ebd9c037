#!/usr/bin/env bash
# A software-delivery package from the management-server stand-in over TLS on loopback: the HEAD
# record with size, date and SHA-256, the GET, the digest check and the copy into the execution
# folder, as `Package::Download` does them through the real communication system, beside
# `curl -o`, `sha256sum` and `cp` of the same file (the best wall time of 3 runs, the peak RSS).
# The package is taken at two sizes: the time goal is for the large one, the memory goal compares
# the two.
# Usage: bench/delivery.sh [build-dir] [large MB] [small MB]   (a Release build with benchmarks on)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/common.sh"
build="$(cd "${1:-$root/build-rel}" && pwd)"
large=${2:-200}
small=${3:-20}
program=$build/bin/delivery_bench
[ -x "$program" ] || { echo "needs $program (configure with -DKORVEL_BUILD_BENCHMARKS=ON -DKORVEL_BUILD_TESTS=ON)"; exit 2; }
work=$(mktemp -d)
peer_pid=""
cleanup() { [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

[ -f "$build/pki/ca.pem" ] || "$root/Tests/IO/pki/make_test_pki.sh" "$build/pki" >/dev/null
mkdir -p "$work/served" "$work/tools"
date='Fri, 02 Jan 2026 03:04:05 GMT'
# One package per size: HEAD and GET of package <MB> serve the file <MB>.bin.
routes=""
for mb in "$large" "$small"; do
    head -c $((mb * 1000000)) /dev/urandom > "$work/served/$mb.bin"
    size=$(stat -c %s "$work/served/$mb.bin")
    digest=$(sha256sum "$work/served/$mb.bin" | cut -d' ' -f1)
    disposition="attachment; filename=\\\"$mb.bin\\\"; size=$size; modification-date=\\\"$date\\\"; sha256=$digest"
    routes="$routes${routes:+,}
    \"HEAD /CommunicationNodeV2/Package/$mb\": {\"headers\": {\"Content-Disposition\": \"$disposition\"}},
    \"GET /CommunicationNodeV2/Package/$mb\": {\"file\": \"$mb.bin\",
        \"headers\": {\"Content-Disposition\": \"attachment; filename=\\\"$mb.bin\\\"\"}}"
done
printf '{"routes": {%s\n}}\n' "$routes" > "$work/served/scenario.json"
/usr/bin/python3 "$root/Tests/Peers/management_server.py" --tls --cert "$build/pki/server.pem" \
    --key "$build/pki/server.key" --scenario "$work/served/scenario.json" --lifetime 1800 > "$work/port" &
peer_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the stand-in did not start"; exit 1; }
node="https://127.0.0.1:$(head -1 "$work/port")/conserver"

# timed COMMAND...: "seconds peak-kB seconds-printed": the best wall time of 3 runs, the largest
# peak RSS of them, and the best time the command printed as "<bytes> bytes in <seconds> s" ("-"
# when it printed none).
timed() {
    local wall="" rss=0 own="" w m t
    for _ in 1 2 3; do
        /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$work/out"
        read -r w m < "$work/time"
        t=$(awk '$2 == "bytes" && $3 == "in" {print $4}' "$work/out")
        if [ -z "$wall" ] || awk "BEGIN{exit !($w < $wall)}"; then wall=$w; fi
        if [ -n "$t" ] && { [ -z "$own" ] || awk "BEGIN{exit !($t < $own)}"; }; then own=$t; fi
        [ "$m" -gt "$rss" ] && rss=$m
    done
    echo "$wall $rss ${own:--}"
}
# The package through the agent: its own root (service folders, database, log), no pacing. The
# program times `Package::Download` itself: its process also opens the database and builds and ends
# the communication system, which a delivery in the service never repeats (the IPC endpoint alone
# waits out its read time-out, about a second, when it ends).
agent=(env KORVEL_ROOT="$work/agent" KORVEL_HTTP_PACING_MS=0 SSL_CERT_FILE="$build/pki/ca.pem"
       KORVEL_BENCH_URL="$node" "$program" --once)
mkdir -p "$work/agent/etc/Korvel/Korvel AGENT 9/logs"
echo 4 > "$work/agent/etc/Korvel/Korvel AGENT 9/logs/LogLevel.log"

read -r agent_w agent_m agent_t < <(KORVEL_BENCH_PACKAGE=$large timed "${agent[@]}")
copy=$(find "$work/agent" -path "*/Executions/1/$large.bin")
cmp "$copy" "$work/served/$large.bin"
read -r agent_small_w agent_small_m agent_small_t < <(KORVEL_BENCH_PACKAGE=$small timed "${agent[@]}")

read -r curl_t curl_m _ < <(timed curl -s --cacert "$build/pki/ca.pem" -o "$work/tools/$large.bin" \
    "$node/CommunicationNodeV2/Package/$large")
cmp "$work/tools/$large.bin" "$work/served/$large.bin"
read -r sha_t sha_m _ < <(timed sha256sum "$work/tools/$large.bin")
mkdir -p "$work/tools/copy"
read -r cp_t cp_m _ < <(timed cp "$work/tools/$large.bin" "$work/tools/copy/")

printf "%-28s %8s %12s\n" "$large MB package" "time s" "peak RSS KB"
printf "%-28s %8s %12s\n" "Package::Download" "$agent_t" "$agent_m"
printf "%-28s %8s %12s\n" "  its whole process" "$agent_w" ""
printf "%-28s %8s %12s\n" "curl -o" "$curl_t" "$curl_m"
printf "%-28s %8s %12s\n" "sha256sum" "$sha_t" "$sha_m"
printf "%-28s %8s %12s\n" "cp" "$cp_t" "$cp_m"
printf "%-28s %8s %12s\n" "Package::Download, $small MB" "$agent_small_t" "$agent_small_m"
printf "%-28s %8s %12s\n" "  its whole process" "$agent_small_w" ""
time_ratio=$(awk -v a="$agent_t" -v c="$curl_t" -v s="$sha_t" -v p="$cp_t" 'BEGIN{printf "%.2f", a/(c+s+p)}')
awk -v w="$agent_w" -v c="$curl_t" -v s="$sha_t" -v p="$cp_t" \
    'BEGIN{printf "its whole process / (curl + sha256sum + cp): %.2f\n", w/(c+s+p)}'
bench_goal "$time_ratio" "<=" 1.3 "Package::Download / (curl + sha256sum + cp), $large MB"
# Memory flat in the package's size: the large package's peak within 10 % of the small one's.
bench_goal "$(awk -v l="$agent_m" -v s="$agent_small_m" 'BEGIN{printf "%.3f", l/s}')" "<=" 1.10 \
    "peak RSS $large MB / $small MB"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc --all) processors"
