#!/usr/bin/env bash
# End-to-end step "outbox upload": a document put through the outbox by the probe (compressed and
# encrypted into the service's out folder) is uploaded by the running service; the stand-in got
# exactly the file's bytes (SHA-256), which decrypt with the test material and unzip to the original
# document, and the out folder ends empty.
# Usage: outbox_upload_test.sh BIN_FOLDER PROBE
set -euo pipefail
probe=$(realpath "$2")
. "$(dirname "$0")/e2e_lib.sh"
e2e_init "$1"
peers_start_stand_in "$E2E_SCENARIOS/outbox_upload.json" --no-body-text
e2e_config "http://127.0.0.1:$STAND_IN_PORT/conserver"
out="$H_SERVICE/out"
mkdir -p "$H_ROOT/work/doc"
document=$H_ROOT/work/doc/HOST_17.zipcore
printf '{"status":"collected","note":"caf\xc3\xa9"}' > "$document"
cp "$document" "$H_ROOT/original"
(cd "$H_WORK" && "$probe" outbox "$document") > "$H_ROOT/probe.out" 2>&1 || e2e_fail "the probe's outbox verb: $(cat "$H_ROOT/probe.out")"
queued=$(ls "$out")
[ "$(echo "$queued" | wc -l)" = 1 ] && [ -n "$queued" ] || e2e_fail "the out folder holds [$queued]"
cp "$out/$queued" "$H_ROOT/payload.bin"
sum=$(sha256sum "$H_ROOT/payload.bin" | cut -c1-64)

harness_run 150 '. "$E2E_LIB"; agent_start service-nosvc; e2e_wait_outbox_empty 120; e2e_stop' ||
  e2e_fail "the run failed"

[ "$(e2e_log uploads | awk -v s="$sum" '$2 == s { print $1 }')" = 1 ] || e2e_fail "the stand-in did not get $queued once ($sum)"
kdf=$(harness_cipher_kdf)
openssl enc -d -aes-256-cbc -K "${kdf:0:64}" -iv "${kdf:64:32}" -in "$H_ROOT/payload.bin" -out "$H_ROOT/payload.zip" ||
  e2e_fail "openssl cannot decrypt the payload"
unzip -p "$H_ROOT/payload.zip" > "$H_ROOT/unzipped" || e2e_fail "the payload does not unzip"
cmp -s "$H_ROOT/unzipped" "$H_ROOT/original" || e2e_fail "the payload is not the document"
echo "outbox upload: $queued went up whole ($sum)"
