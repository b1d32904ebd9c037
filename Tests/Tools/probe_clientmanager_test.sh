#!/usr/bin/env bash
# The client manager seen from outside, through the probe's "client" verbs against the stand-in:
# an outbox document made by the probe goes up unchanged (sha256sum of the payload, openssl and unzip
# give the document back) and leaves the out folder; queued messages are flushed and leave
# "OUTPUT_MQ" (sqlite3); one registration writes the answering node into "agent.config".
set -euo pipefail
probe=$1
fixture=$2
stand_in=$3
. "$(dirname "$0")/probe_test_lib.sh"
probe_bin_copy "$fixture"
db="$service/data/Agent.9.25.1.0.sqlite3"
out="$service/out"

coproc STAND_IN { exec /usr/bin/python3 "$stand_in" --port 0 --lifetime 120 --log "$root/work/requests.jsonl" 2>"$root/work/stand-in.err"; }
probe_on_exit "kill $STAND_IN_PID"
read -r port <&"${STAND_IN[0]}"
url="http://127.0.0.1:$port/conserver"

# Outbox upload.
document=$root/work/HOST.jsontabulo
printf '{"inventory":{"name":"caf\xc3\xa9"}}' > "$document"
cp "$document" "$root/work/original.json"
"$bin_probe" outbox "$document" || fail "outbox verb"
queued=$(ls "$out"/*.jsontabulo)
cp "$queued" "$root/work/payload.bin"
"$bin_probe" client upload "$url" .jsontabulo || fail "upload run"
[ -z "$(ls "$out")" ] || fail "the out folder is not empty: $(ls "$out")"
sum=$(sha256sum "$root/work/payload.bin" | cut -c1-64)
grep -q "\"payloadSha256\": \"$sum\"" "$root/work/requests.jsonl" || fail "the stand-in got other bytes than $sum"
kdf=$(probe_agent_kdf)
openssl enc -d -aes-256-cbc -K "${kdf:0:64}" -iv "${kdf:64:32}" -in "$root/work/payload.bin" -out "$root/work/payload.zip" \
  || fail "openssl cannot decrypt the payload"
unzip -p "$root/work/payload.zip" > "$root/work/unzipped.json" || fail "unzip"
cmp -s "$root/work/unzipped.json" "$root/work/original.json" || fail "the payload is not the document"

# Queue and flush.
"$bin_probe" client enqueue 1 3 || fail "enqueue"
[ "$(sqlite3 "$db" 'select count(*) from OUTPUT_MQ')" = 3 ] || fail "three rows are not queued"
"$bin_probe" client flush "$url" || fail "flush"
[ "$(sqlite3 "$db" 'select count(*) from OUTPUT_MQ')" = 0 ] || fail "the queue is not empty after the flush"
[ "$(grep -c '/processMessage"' "$root/work/requests.jsonl")" = 3 ] || fail "three posts expected"
[ "$(sqlite3 "$db" 'pragma integrity_check')" = ok ] || fail "integrity"

# One registration.
cat > "$root/bin/agent.config" <<XML
<?xml version="1.0" encoding="utf-8"?>
<Configuration><communication port="8080" registerPeriod="5"><serverAddress><url>$url</url></serverAddress></communication><profile id="42"/></Configuration>
XML
"$bin_probe" config-manager > /dev/null || fail "config-manager"
answer=$("$bin_probe" client register "$url") || fail "register: $answer"
# The hardware collectors of the first inventory write their own notes to standard output first.
answer=${answer##*$'\n'}
[ "$answer" = "accepted $url" ] || fail "register answer: $answer"
hash=$(sqlite3 "$db" "select value from CONFIGURATION_MANAGER where name='FILE_CONFIGURATION_HASH'")
[ "$hash" = "$(md5sum "$root/bin/agent.config" | cut -c1-32)" ] || fail "stored hash is not md5sum agent.config"
grep -q 'firstInventory' "$root/work/requests.jsonl" || fail "the first registration lacks the first inventory"
# With every collector in place, the registration carries this host's harvest.
first=$(jq -c 'select(.body | contains("firstInventory")) | .body | fromjson | [.. | .firstInventory? // empty][0]' \
  "$root/work/requests.jsonl" | head -n 1)
jq -e '.DeviceType == "Workstation" and .AgentProfile == "42" and (keys | length) == 11' <<< "$first" > /dev/null \
  || fail "the registration's first inventory: $first"
page=$(jq -r '.Memory.PageSize // .Memory[0].PageSize // empty' <<< "$first")
[ "$page" = "$(getconf PAGESIZE)" ] || fail "registered Memory.PageSize [$page], getconf PAGESIZE has $(getconf PAGESIZE)"
if command -v ip > /dev/null && ! command -v system_profiler > /dev/null; then
  want=$(ip -4 -o addr show | awk '$2 != "lo" { split($4, address, "/"); print address[1] }' | sort)
  got=$(jq -r '.NetworkAdapter | if . == "" then [] else . end | .[] | .IpList | if . == "" then [] else . end
               | .[] | .IpAddress' <<< "$first" | sort)
  [ "$got" = "$want" ] || fail "registered adapter addresses: got [$got], ip -4 addr has [$want]"
fi

# One download, checked against the node's HEAD length; the printed digest is sha256sum's.
head -c 5000 /dev/urandom > "$root/work/package.bin"
cat > "$root/work/download.json" <<JSON
{"routes": {
  "GET /CommunicationNodeV2/Package/17": {"file": "package.bin",
    "headers": [["Content-Disposition", "attachment; filename=\"pkg.zip\""]]},
  "HEAD /CommunicationNodeV2/Package/17": {"headers": [["Content-Disposition",
    "attachment; filename=\"pkg.zip\"; size=5000; modification-date=\"Fri, 02 Jan 2026 03:04:05 GMT\""]]}}}
JSON
coproc FILES { exec /usr/bin/python3 "$stand_in" --port 0 --lifetime 120 --scenario "$root/work/download.json" \
                 --log "$root/work/downloads.jsonl" 2>"$root/work/files.err"; }
probe_on_exit "kill $FILES_PID"
read -r files_port <&"${FILES[0]}"
got=$("$bin_probe" client download "http://127.0.0.1:$files_port/conserver" 0 17 "$root/work/dl/new") || fail "download"
[ "$got" = "$root/work/dl/new/pkg.zip $(sha256sum "$root/work/package.bin" | cut -c1-64)" ] || fail "download: $got"
cmp -s "$root/work/dl/new/pkg.zip" "$root/work/package.bin" || fail "the downloaded file differs"
[ "$(stat -c %a "$root/work/dl/new")" = 700 ] || fail "the download folder is not owner-only"
! "$bin_probe" client download "http://127.0.0.1:$files_port/conserver" 0 17 "$root/work/dl/bad" 5000 "$(printf '0%.0s' {1..64})" \
  > /dev/null || fail "a digest mismatch was handed out"
[ ! -e "$root/work/dl/bad/pkg.zip" ] || fail "the file with the wrong digest stayed"
echo "1 passed, 0 failed"
