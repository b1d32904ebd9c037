#!/usr/bin/env bash
# The agent cipher, Base64, MD5, the JSON writer and the process-message tree checked with outside
# tools (openssl, python3, base64, md5sum, jq). Uses the test-only cipher material.
set -euo pipefail
probe=$1
fixture=$2
. "$(dirname "$0")/probe_test_lib.sh"
work=$root/work
mkdir -p "$work" "$root/etc/Korvel"
material=$root/etc/Korvel/agent-cipher.key
install -m 600 "$fixture" "$material"

# Key and IV as the server derives them: PBKDF2-HMAC-SHA1, 1000 iterations, 80 bytes.
read -r key iv < <(python3 - "$material" <<'PY'
import hashlib, sys
data = open(sys.argv[1], 'rb').read()
d = hashlib.pbkdf2_hmac('sha1', data[:100], data[100:110], 1000, 80)
print(d[:32].hex(), d[32:48].hex())
PY
)
kdf=$(openssl kdf -keylen 80 -kdfopt digest:SHA1 -kdfopt hexpass:"$(head -c 100 "$material" | od -An -v -tx1 | tr -d ' \n')" \
      -kdfopt hexsalt:"$(tail -c 10 "$material" | od -An -v -tx1 | tr -d ' \n')" -kdfopt iter:1000 PBKDF2 | tr -d ':' | tr 'A-F' 'a-f')
[ "${kdf:0:64}" = "$key" ] && [ "${kdf:64:32}" = "$iv" ] || fail "openssl kdf and python disagree"

head -c 1024 /dev/urandom > "$work/plain"
: > "$work/empty"
"$probe" encrypt "$work/plain" "$work/plain.enc"
"$probe" encrypt "$work/empty" "$work/empty.enc"
[ "$(stat -c %s "$work/plain.enc")" = 1040 ] || fail "1024 bytes did not give 1040"
[ "$(stat -c %s "$work/empty.enc")" = 16 ] || fail "empty input did not give 16 bytes"
openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$work/plain.enc" -out "$work/plain.openssl"
cmp "$work/plain" "$work/plain.openssl" || fail "openssl does not decrypt to the plain text"
openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$work/plain" -out "$work/plain.ref"
cmp "$work/plain.enc" "$work/plain.ref" || fail "cipher text differs from openssl enc"
"$probe" encrypt "$work/plain" "$work/plain.enc2"
cmp "$work/plain.enc" "$work/plain.enc2" || fail "the same input gave other bytes"
"$probe" encrypt --agent "$work/plain" "$work/plain.agent"
cmp "$work/plain.enc" "$work/plain.agent" || fail "EncryptFile and AgentEncryptFile differ"
"$probe" decrypt "$work/plain.enc" "$work/plain.back"
cmp "$work/plain" "$work/plain.back" || fail "decrypt does not give the plain text back"

# A damaged last block: failure, and no partial output left behind. Bytes overwritten in the last block
# itself decrypt to a random block, which ends in valid padding about once in 255 runs; the last byte of
# the block before it is XORed into the padding byte instead, so flipping it by 0x10 turns the padding
# byte 0x10 into 0x00, never valid (checked with openssl before the agent's cipher is tried).
cp "$work/plain.enc" "$work/damaged.enc"
last=$(od -An -tu1 -j 1023 -N 1 "$work/damaged.enc" | tr -d ' ')
printf "\\x$(printf %02x $((last ^ 0x10)))" | dd of="$work/damaged.enc" bs=1 seek=1023 conv=notrunc status=none
cmp -s "$work/plain.enc" "$work/damaged.enc" && fail "the cipher text was not damaged"
[ "$(openssl enc -d -aes-256-cbc -nopad -K "$key" -iv "$iv" -in "$work/damaged.enc" | tail -c 1 | od -An -tx1 | tr -d ' ')" = 00 ] ||
    fail "the damaged cipher text does not decrypt to a padding byte 0"
if "$probe" decrypt "$work/damaged.enc" "$work/damaged.out"; then fail "damaged cipher text decrypted"; fi
[ ! -e "$work/damaged.out" ] || fail "damaged decrypt left a target"

# Without the setting nothing is encrypted.
mv "$material" "$material.off"
if "$probe" encrypt "$work/plain" "$work/nomaterial.enc"; then fail "encrypted without material"; fi
[ ! -e "$work/nomaterial.enc" ] || fail "a target was left without material"
mv "$material.off" "$material"
chmod 644 "$material"
if "$probe" encrypt "$work/plain" "$work/open.enc"; then fail "used a world-readable material file"; fi
chmod 600 "$material"
salt=$(tail -c 10 "$material")
if grep -a -q "$salt" "$log"; then fail "the salt reached the log"; fi

# Base64 against coreutils.
for size in 0 1 2 3 4 5 31 32 33 1000 4099; do
    head -c "$size" /dev/urandom > "$work/b64.in"
    [ "$("$probe" b64 encode < "$work/b64.in")" = "$(base64 -w0 < "$work/b64.in")" ] || fail "base64 differs at $size"
    base64 -w0 < "$work/b64.in" | "$probe" b64 decode > "$work/b64.out"
    cmp "$work/b64.in" "$work/b64.out" || fail "base64 decode differs at $size"
done

# MD5 against md5sum.
[ "$("$probe" md5 "$work/empty")" = d41d8cd98f00b204e9800998ecf8427e ] || fail "md5 of empty file"
[ "$("$probe" md5 "$work/plain")" = "$(md5sum < "$work/plain" | cut -d' ' -f1)" ] || fail "md5 differs"
if "$probe" md5 "$work/absent" >/dev/null; then fail "md5 of a missing file"; fi

# JSON compact writer; jq agrees on the shape.
printf '{"b":1,"a":[true,null,"x"]}' > "$work/doc.json"
[ "$("$probe" json-ugly "$work/doc.json")" = '{"a":[true,null,"x"],"b":1}' ] || fail "json-ugly"
printf '{"z":{"y":[1,2,{"k":"v\\n\\"q\\""}],"x":false},"Z":-5,"m":[],"n":{}}' > "$work/doc2.json"
[ "$("$probe" json-ugly "$work/doc2.json")" = "$(jq -cS . "$work/doc2.json")" ] || fail "jq disagrees on the shape"
"$probe" json-ugly "$work/doc2.json" | jq -e . >/dev/null || fail "json-ugly output is not JSON"

# The process-message request tree.
tree=$("$probe" process-message 4 0 x)
[ "$tree" = '{"actionCode":"4","applicationCode":"0","message":"eA=="}' ] || fail "process-message tree: $tree"
[ "$(printf '%s' "$tree" | jq -r .message | base64 -d)" = x ] || fail "message does not decode to x"
echo "probe security checks passed"
