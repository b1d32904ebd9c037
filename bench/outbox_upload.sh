#!/usr/bin/env bash
# The outbox upload run (pacing interval 0) to the management-server stand-in over TLS on loopback,
# beside curl sending the same requests: 200 files of 1 MiB, one of 50 MiB and one of 150 MiB.
# Ours: `korvel_common_probe client upload` (a ClientManager over the probe's root) uploads the out
# folder. curl: one process per set, one connection per file (its only extra header, "Connection:
# close", has the stand-in close after the answer, as our client does), the headers our run sent
# (recorded by the stand-in; Host and Content-Length are curl's own), the same body
# prebuilt in the same multipart framing, streamed from a file (-T). Both bodies are checked equal
# (length and payload SHA-256 in the stand-in's log). Alternating runs; medians of wall time, CPU
# time (user + system) and peak RSS (/usr/bin/time). Goals: time <= 1.2 x curl; peak RSS
# < 2.2 x the largest file.
# Usage: bench/outbox_upload.sh [build-dir] [runs]   (built with the tests: the probe)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/common.sh"
build="$(cd "${1:-$root/build}" && pwd)"
runs=${2:-5}
probe=$build/bin/korvel_common_probe
[ -x "$probe" ] || { echo "needs $probe (build with the tests on)"; exit 2; }
work=$(mktemp -d)
stand_in_pid=""
cleanup() { [ -n "$stand_in_pid" ] && kill "$stand_in_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

[ -f "$build/pki/ca.pem" ] || "$root/Tests/IO/pki/make_test_pki.sh" "$build/pki" > /dev/null
export KORVEL_ROOT=$work/root KORVEL_TESTING=1 HOME=$work/root/home/tester LC_ALL=C SSL_CERT_FILE=$build/pki/ca.pem
mkdir -p "$HOME"
unset KORVEL_CIPHER_MATERIAL
out="$KORVEL_ROOT/etc/Korvel/Korvel AGENT 9/out"
log=$work/requests.jsonl

/usr/bin/python3 "$root/Tests/Peers/management_server.py" --tls --cert "$build/pki/server.pem" \
  --key "$build/pki/server.key" --max-body $((160 << 20)) --no-body-text --lifetime 3000 --log "$log" \
  > "$work/port" 2> "$work/stand-in.err" &
stand_in_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
url="https://127.0.0.1:$port/conserver"

# The sets: outbox files are encrypted archives, so their bytes are random.
mkdir -p "$work/src/small" "$work/src/50" "$work/src/150"
for i in $(seq -w 0 199); do head -c $((1 << 20)) /dev/urandom > "$work/src/small/f$i.jsontabulo"; done
head -c $((50 << 20)) /dev/urandom > "$work/src/50/m50.jsontabulo"
head -c $((150 << 20)) /dev/urandom > "$work/src/150/m150.jsontabulo"

# fill SET: the out folder holds exactly the set's files, oldest first in name order.
fill() {
  rm -rf "$out"; mkdir -p "$out"
  local stamp=1700000000 file
  for file in "$work/src/$1"/*; do
    cp "$file" "$out/"
    touch -d "@$stamp" "$out/$(basename "$file")"
    stamp=$((stamp + 1))
  done
}
# ours SET: one upload run; appends "wall cpu rss" to ours-SET.times.
ours() {
  fill "$1"
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$probe" client upload "$url" .jsontabulo > /dev/null \
    || { echo "the upload run failed"; exit 1; }
  [ -z "$(ls -A "$out")" ] || { echo "the out folder is not empty after the run"; exit 1; }
  read -r e u s m < "$work/time"
  echo "$e $(echo "$u + $s" | bc) $m" >> "$work/ours-$1.times"
}
# curl SET: the same requests; appends "wall cpu rss" to curl-SET.times.
curl_run() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" curl --config "$work/curl-$1.cfg" > /dev/null \
    || { echo "curl failed"; exit 1; }
  read -r e u s m < "$work/time"
  echo "$e $(echo "$u + $s" | bc) $m" >> "$work/curl-$1.times"
}

for set in small 50 150; do
  # A first run of ours records the requests; curl's configuration and bodies are made from them.
  : > "$log"
  ours "$set"
  : > "$work/ours-$set.times"
  python3 - "$log" "$work/src/$set" "$work" "$set" "$build/pki/ca.pem" "$port" <<'PY'
import json, os, sys
log, source, work, name, ca, port = sys.argv[1:]
requests = [json.loads(l) for l in open(log) if '"method"' in l]
uploads = [r for r in requests if r["target"].endswith("/uploadFilev2")]
files = sorted(os.listdir(source))
assert len(uploads) == len(files), (len(uploads), len(files))
skip = {"host", "content-length"}
with open(f"{work}/curl-{name}.cfg", "w") as cfg, open(f"{work}/expected-{name}", "w") as expected:
    for number, (request, file) in enumerate(zip(uploads, files)):
        headers = request["headers"]
        content_type = next(v for k, v in headers if k.lower() == "content-type")
        boundary = content_type.rsplit("; ", 1)[1]
        body = f"{work}/body-{name}-{number}.bin"
        with open(body, "wb") as out, open(os.path.join(source, file), "rb") as data:
            out.write(boundary.encode() + b"\r\nContent-Disposition: form-data; name=\"inputStream\"; filename=\"" +
                      file.encode() + b"\"\r\nContent-Type: application/zip\r\n\r\n")
            while True:
                piece = data.read(1 << 20)
                if not piece:
                    break
                out.write(piece)
            out.write(boundary.encode() + b"--\r\n\r\n")
        assert os.path.getsize(body) == request["bodyLength"], (body, request["bodyLength"])
        expected.write(f'{request["bodyLength"]} {request["payloadSha256"]}\n')
        if number:
            cfg.write("next\n")
        cfg.write(f'url = "https://127.0.0.1:{port}{request["target"]}"\nrequest = "POST"\nupload-file = "{body}"\n'
                  f'cacert = "{ca}"\nsilent\nshow-error\nfail\noutput = "/dev/null"\nheader = "Expect:"\n'
                  'header = "Connection: close"\n')
        for key, value in headers:
            if key.lower() not in skip:
                cfg.write(f'header = "{key}: {value}"\n')
PY
  # curl's first run checks that it sent the same bodies.
  : > "$log"
  curl_run "$set"
  : > "$work/curl-$set.times"
  python3 - "$log" "$work/expected-$set" <<'PY'
import json, sys
got = [json.loads(l) for l in open(sys.argv[1]) if '"method"' in l]
got = [f'{r["bodyLength"]} {r.get("payloadSha256")}' for r in got if r["target"].endswith("/uploadFilev2")]
assert got == open(sys.argv[2]).read().split("\n")[:-1], "curl sent other bodies than ours"
PY
  for _ in $(seq 1 "$runs"); do
    ours "$set"
    curl_run "$set"
  done
  : > "$log"
done

python3 - "$work" "$runs" <<'PY' | bench_goals
import statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
largest = {"small": 1, "50": 50, "150": 150}
names = {"small": "200 x 1 MiB", "50": "1 x 50 MiB", "150": "1 x 150 MiB"}
print(f"outbox upload over TLS to the stand-in, pacing 0, median of {runs} alternating runs")
for name in ["small", "50", "150"]:
    def med(who):
        rows = [list(map(float, l.split())) for l in open(f"{work}/{who}-{name}.times") if l.strip()]
        return [statistics.median(c) for c in zip(*rows)]
    ow, oc, om = med("ours")
    cw, cc, cm = med("curl")
    print(f"  {names[name]:12} upload run {ow:.3f} s (CPU {oc:.3f} s), curl {cw:.3f} s (CPU {cc:.3f} s), "
          f"ratio {ow / cw:.2f}")
    print(f"  {'':12} peak RSS upload run {om / 1024:.0f} MiB, curl {cm / 1024:.0f} MiB; "
          f"{om / 1024 / largest[name]:.2f} x the largest file")
    print(f"goal {ow / cw:.2f} <= 1.2x time, upload run / curl, {names[name]}")
    print(f"goal {om / 1024 / largest[name]:.2f} < 2.2x peak RSS of the upload run / the largest file, {names[name]}")
PY
