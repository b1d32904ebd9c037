#!/usr/bin/env bash
# The file harvest through korvel_tabulo_probe, checked with outside tools: the walk against find,
# a folder bind-mounted inside its own tree (under unshare --mount), and the document decrypted
# with openssl, unzipped and compared with python3's compact form of the same value.
set -euo pipefail
probe=$1
fixture=$2
. "$(dirname "$0")/../Tools/probe_test_lib.sh"
export LC_ALL=C.UTF-8
mkdir -p "$root/etc/Korvel"
material=$root/etc/Korvel/agent-cipher.key
install -m 600 "$fixture" "$material"
tree=$root/tree
mkdir -p "$tree/a/b" "$tree/m" "$root/outside"
printf 'x' > "$tree/a/one.txt"
printf 'xy' > "$tree/a/b/two.TXT"
printf 'q' > "$tree/a/quote\"tab	.txt"
printf 'e' > "$tree/a/$(printf 'lone\xe9').txt"
printf 'c' > "$tree/a/café.txt"
printf 'o' > "$root/outside/out.txt"
ln -s "$root/outside" "$tree/outer_link"
ln -s "$tree/a" "$tree/inner_link"
ln -s "$tree/a/one.txt" "$tree/link.txt"
mkfifo "$tree/a/pipe.txt"

count() { "$probe" scan --root "$tree" --ext .txt --ext .TXT | sed -n 's/^files //p'; }
expected=$(find "$tree" \( -type f -o -type p \) \( -name '*.txt' -o -name '*.TXT' \) | wc -l)
[ "$(count)" = "$expected" ] || fail "scan found $(count) files, find $expected"

# A folder bind-mounted inside its own tree is its own ancestor: not entered again.
if unshare --mount true 2>/dev/null; then
  mounted=$(unshare --mount bash -c "mount --bind '$tree' '$tree/m' && '$probe' scan --root '$tree' --ext .txt --ext .TXT" |
            sed -n 's/^files //p')
  [ "$mounted" = "$expected" ] || fail "bind mount walked again: $mounted files instead of $expected"
else
  echo "unshare --mount is not available here: bind-mount case skipped"
fi

document=$("$probe" run --root "$tree" --ext .txt --ext .TXT) || fail "run failed"
[ -f "$document" ] || fail "no document at '$document'"
case "$document" in *.filrex.jsonfilrex) ;; *) fail "unexpected document name $document" ;; esac
temp="$service/temp"
[ "$(ls "$temp" | grep -v '\.jsonfilrex$' | wc -l)" = 0 ] || fail "temporary files left in $temp"

read -r key iv < <(python3 - "$material" <<'PY'
import hashlib, sys
data = open(sys.argv[1], 'rb').read()
d = hashlib.pbkdf2_hmac('sha1', data[:100], data[100:110], 1000, 80)
print(d[:32].hex(), d[32:48].hex())
PY
)
work=$root/work
mkdir -p "$work"
openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$document" -out "$work/doc.zip" || fail "openssl cannot decrypt"
entry=$(basename "${document%.jsonfilrex}")
[ "$(unzip -Z1 "$work/doc.zip")" = "$entry" ] || fail "zip entries: $(unzip -Z1 "$work/doc.zip")"
unzip -p "$work/doc.zip" "$entry" > "$work/doc.json"
python3 - "$work/doc.json" "$tree" <<'PY' || fail "document check failed"
import json, sys
raw = open(sys.argv[1], 'rb').read()
tree = sys.argv[2]
# The lone byte 0xE9 is written as \u00e9; everything else is UTF-8, as python writes it.
assert b'"filename":"lone\\u00e9"' in raw, raw
assert b'"filename":"quote\\"tab\\t"' in raw, raw
text = raw.decode('utf-8')
value = json.loads(text)
# Python writes the decoded lone byte as the letter itself; every other byte must match.
dumped = json.dumps(value, sort_keys=True, separators=(',', ':'), ensure_ascii=False)
assert dumped == text.replace('lone\\u00e9', 'lone\u00e9'), "not compact sorted JSON"
assert value['typeInventory'] == 0 and value['device']['guid'] == 'probe-guid'
names = sorted((p['pathName'], f['filename'], f['extension'], f['fileStatus'], f['size'])
               for p in value['paths'] for f in p['files'])
want = sorted([(tree + '/a', 'one', 'TXT', -1, 1), (tree + '/a/b', 'two', 'TXT', -1, 2),
               (tree + '/a', 'quote"tab\t', 'TXT', -1, 1), (tree + '/a', 'lone\u00e9', 'TXT', -1, 1),
               (tree + '/a', 'café', 'TXT', -1, 1), (tree + '/a', 'pipe', 'TXT', -1, 0)])
assert names == want, names
PY

# An incremental run without changes sends nothing and still succeeds.
rm -f "$document"
[ -z "$("$probe" run --root "$tree" --ext .txt --ext .TXT --incremental)" ] || fail "unchanged tree gave a document"
echo ok
