#!/usr/bin/env bash
# The power-management records, store, consumption section and inventory through
# korvel_voltaro_probe, checked with outside tools: the tree form with jq, the stored rows with
# sqlite3, the outbox file with openssl and unzip.
set -euo pipefail
probe=$1
fixtures=$2
. "$(dirname "$0")/../Tools/probe_test_lib.sh"
probe_bin_copy "$fixtures/cipher/test-material.bin"
database="$service/data/Agent.9.25.1.0.sqlite3"
# Hours are local: a zone of whole hours keeps the shell's hour arithmetic right.
export TZ=UTC0

tree=$("$bin_probe" policy "$fixtures/voltaro/policy/full.json") || fail "policy failed"
[ "$(printf '%s' "$tree" | jq -c '[.id, (.settings.energy.energyPlan | length), .settings.usbStorage.allow]')" = \
  '["7",2,"false"]' ] || fail "policy tree: $tree"
[ "$(printf '%s' "$tree" | jq -r '.settings.energy.energyPlan[0].energyAction[2].behavior')" = UnknownBehavior ] ||
  fail "behavior: $tree"
"$bin_probe" policy "$fixtures/voltaro/policy/not-json.json" | jq -e '.id == "0" and (.settings == null)' > /dev/null ||
  fail "a file that is not JSON"

stored=$("$bin_probe" store "$fixtures/voltaro/policy/full.json") || fail "store failed"
[ "${stored%% seconds*}" = "stored 7" ] || fail "store: $stored"
[ "$(sqlite3 "$database" 'SELECT (SELECT count(*) FROM VOLTARO_POWER_POLICY) || " " || (SELECT count(*) FROM VOLTARO_POWER_PLAN) || " " || (SELECT group_concat(name) FROM VOLTARO_FORBIDDEN_PROGRAMS)')" = \
  "2 4 notepad*,,game.exe" ] || fail "stored rows"

# Two hours of history from an "On" row at the start of the request's hour.
now=$(date +%s)
start=$(( (now - 7200) / 3600 * 3600 ))
sqlite3 "$database" "INSERT INTO VOLTARO_POWER_STATUS (status, date) VALUES (2, $start), (3, $((start + 1800)));
  INSERT INTO VOLTARO_DATA (name, value) VALUES ('VOLTARO_LAST_INVENTORY_REQUEST', $start);
  DELETE FROM VOLTARO_SCHEDULE_PLAN; INSERT INTO VOLTARO_SCHEDULE_PLAN (day, hour, id_power_policy)
  SELECT d.value, h.value, 1 FROM json_each('[0,1,2,3,4,5,6]') d, json_each('[$(seq -s, 0 23)]') h;"
energy=$("$bin_probe" energy 2> "$root/energy.err") || fail "energy failed: $(cat "$root/energy.err")"
[ "$(printf '%s' "$energy" | jq '[.[].timer // [] | .[]][0] | [.on, .off]' -c)" = '[30,30]' ] || fail "energy: $energy"
grep -q "^energy seconds .* read seconds " "$root/energy.err" || fail "no timing"

# The inventory keeps its time in the core's name/value table, which the service creates.
sqlite3 "$database" "CREATE TABLE IF NOT EXISTS DATA (id INTEGER NOT NULL PRIMARY KEY, name TEXT NOT NULL UNIQUE,
  value TEXT NOT NULL)"
"$bin_probe" inventory > /dev/null || fail "inventory failed"
stored_time=$(sqlite3 "$database" "SELECT value FROM DATA WHERE name = 'VOLTARO_INVENTORY'")
[ "$stored_time" -ge "$now" ] || fail "inventory time: $stored_time"
outbox=$(ls "$service/out"/*.jsonvoltaro)
case "$(basename "$outbox")" in *.jsonvoltaro-[0-9]*.jsonvoltaro) ;; *) fail "outbox name: $outbox" ;; esac
kdf=$(probe_agent_kdf)
openssl enc -d -aes-256-cbc -K "${kdf:0:64}" -iv "${kdf:64:32}" -in "$outbox" -out "$root/inventory.zip" || fail "decrypt"
document=$(unzip -p "$root/inventory.zip")
printf '%s' "$document" | jq -e '.id == 7 and (.energy | length) >= 1 and (has("usb") | not)' > /dev/null ||
  fail "inventory document: $document"
echo "voltaro probe: ok"
