#!/usr/bin/env bash
# Asset-inventory runs through korvel_tabulo_probe in a scratch root, checked with outside tools:
# a total run, an incremental one (the free memory of a real machine always changes) and one after
# a printer appeared (the change goes out, the waiting document stays), each decrypted with
# openssl, unzipped and read with python3; the reference stays plain JSON only its owner may read.
set -euo pipefail
probe=$1
fixture=$2
. "$(dirname "$0")/../Tools/probe_test_lib.sh"
export LC_ALL=C.UTF-8
mkdir -p "$root/etc/Korvel"
install -m 600 "$fixture" "$root/etc/Korvel/agent-cipher.key"
kdf=$(probe_agent_kdf)
key=${kdf:0:64}
iv=${kdf:64:32}
work=$root/work
mkdir -p "$work"

# check FILE EXPECTED_KIND: decrypts and unzips the outbox file and checks its document.
check() {
  local file=$1 kind=$2 entry
  [ -f "$file" ] || fail "no outbox file at '$file'"
  openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$file" -out "$work/doc.zip" || fail "openssl cannot decrypt $file"
  entry=$(unzip -Z1 "$work/doc.zip")
  case "$file" in "$service/out/$entry-"*) ;; *) fail "entry $entry does not name $file" ;; esac
  unzip -p "$work/doc.zip" "$entry" > "$work/doc.json"
  python3 - "$work/doc.json" "$kind" <<'PY' || fail "document check failed for $file"
import json, sys
value = json.load(open(sys.argv[1], encoding='utf-8'))
if sys.argv[2] == 'total':
    assert len(value) == 28, sorted(value)
    assert value['features'] is None and value['location'] is None
    assert value['device']['alias'] == value['device']['name'], value['device']
else:
    assert sorted(value) == ['create', 'delete', 'device', 'update'], sorted(value)
if sys.argv[2] == 'printer':
    assert [p['name'] for p in value['create']['printer']] == ['Office_PS'], value['create']
PY
}

# run [--incremental]: one run; its output in $work/run.txt, the outbox file it printed last on stdout.
run() {
  "$probe" inventory "$@" > "$work/run.txt" || { cat "$work/run.txt"; fail "the run $* failed"; }
  grep '/out/.*\.jsontabulo$' "$work/run.txt" | tail -1
}

first=$(run)
case "$first" in *.jsontabulo-*.jsontabulo) ;; *) fail "unexpected outbox name '$first'" ;; esac
case "$first" in *-incremental.jsontabulo) fail "a total run sent an incremental document" ;; esac
check "$first" total
reference=$(ls "$service/data/"*.jsontabulo)
[ "$(stat -c %a "$reference")" = 600 ] || fail "reference mode $(stat -c %a "$reference")"
python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$reference" || fail "reference is not JSON"

sleep 1
second=$(run --incremental)
case "$second" in *-incremental.jsontabulo) check "$second" incremental ;; *) check "$second" total ;; esac

mkdir -p "$root/etc/cups"
printf '<Printer Office_PS>\nInfo Front desk\nDeviceURI ipp://192.0.2.7/ipp/print\n</Printer>\n' > "$root/etc/cups/printers.conf"
sleep 1
third=$(run --incremental)
case "$third" in *-incremental.jsontabulo) ;; *) fail "no incremental document: '$third'" ;; esac
[ -e "$second" ] || fail "the incremental run removed the waiting document"
check "$third" printer
python3 - "$reference" <<'PY' || fail "the reference is not the newest full document"
import json, sys
assert [p['name'] for p in json.load(open(sys.argv[1]))['printer']] == ['Office_PS']
PY
echo "inventory runs checked"
