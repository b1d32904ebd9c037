#!/usr/bin/env bash
# End-to-end step "/register and clone checks", on the fixture machine (machine.sh): the first
# registration carries the hardware hash the service stored, which is the hash of the machine's
# SMBIOS table (not the host's), and the machine's first inventory (eleven keys in the server's order, the agent
# version and profile, the memory slots and system maker of the machine's table, a workstation;
# the adapters and the page size are the host kernel's, as the machine has no network of its own,
# and no stub met an unknown call); the GUID and token of the
# answer land in "guid.bin" and "token.bin" (0600, no line feed) and never in the log. A restart sends
# the same hash with the stored GUID and token and does not store the hardware dump again; a stored
# hash changed behind the service's back makes the next start a clone that ends with status 1.
# Usage: identity_register_test.sh BIN_FOLDER
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_init "$1"
. "$(dirname "$0")/machine.sh"
machine_init "$1/korvel_common_probe" || e2e_fail "no fixture machine"
peers_start_stand_in "$E2E_SCENARIOS/identity_register.json"
e2e_config "http://127.0.0.1:$STAND_IN_PORT/conserver" -- 42
guid=9f8e7d6c-5b4a-4392-8170-6f5e4d3c2b1a
token=identity-token-6e0f
data="$H_SERVICE/data"
first_time="About to save smbios dump into data base, this should be only one time"

run_once() {
  harness_run 120 '
set -u
. "$E2E_LIB"
agent_start service-nosvc
e2e_wait_log "/register" '"$1"' 60 || { agent_stop; e2e_fail "no registration"; }
tenths=0
until [ -s "$H_SERVICE/data/token.bin" ] && [ -s "$H_SERVICE/data/guid.bin" ]; do
  [ $tenths -ge 300 ] && { agent_stop; e2e_fail "no guid.bin and token.bin"; }
  sleep 0.1; tenths=$((tenths + 1))
done
sleep 1
e2e_stop
' || e2e_fail "run $1 failed"
}

run_once 1
body=$(e2e_log first-register) || e2e_fail "no /register in the stand-in log"
stored=$(e2e_db "select value from SYSTEM_INFORMATION where name='HwHash'")
[ -n "$stored" ] || e2e_fail "no HwHash in SYSTEM_INFORMATION"
jq -e --arg hash "$stored" '.hwHash == $hash' <<< "$body" > /dev/null || e2e_fail "hwHash is not the stored $stored: $body"
# The hash of the machine's table (the dump its memory image holds), read from the dump itself.
machine_hash=$(KORVEL_ROOT=$MACHINE_RECORDS/probe-root "$1/korvel_common_probe" hwhash --dmi-dump "$MACHINE_DUMP" |
  sed -n 's/^hash: //p')
[ -n "$machine_hash" ] && [ "$stored" = "$machine_hash" ] || e2e_fail "the stored hash $stored is not the machine's $machine_hash"
inventory=$(jq -c .firstInventory <<< "$body")
# The machine's table lists memory devices but no memory array holding them: no slot counts.
jq -e --arg page "$(getconf PAGESIZE)" '(keys_unsorted) == ["Processor","Disk","NetworkAdapter","Memory","Setup",
  "DeviceName","DeviceType","Domain","AgentProfile","AgentVersion","MoreInformation"]
  and .AgentVersion == "9.25.2.2" and .AgentProfile == "42" and .DeviceType == "Workstation"
  and .Memory.PageSize == $page and .Memory.Devices == "0" and .Setup.SystemManufacturer == "Maker Inc."' \
  <<< "$inventory" > /dev/null || e2e_fail "first inventory: $inventory"
if command -v ip > /dev/null; then
  want=$(ip -4 -o addr show | awk '$2 != "lo" { split($4, address, "/"); print address[1] }' | sort)
  got=$(jq -r '.NetworkAdapter | if . == "" then [] else . end | .[] | .IpList | if . == "" then [] else . end
               | .[] | .IpAddress' <<< "$inventory" | sort)
  [ "$got" = "$want" ] || e2e_fail "adapter addresses: got [$got], ip -4 addr has [$want]"
fi
for pair in "guid.bin:$guid" "token.bin:$token"; do
  file=$data/${pair%%:*}
  [ "$(stat -c %a "$file")" = 600 ] || e2e_fail "$file has mode $(stat -c %a "$file")"
  [ "$(cat "$file"; echo .)" = "${pair#*:}." ] || e2e_fail "$file holds [$(cat "$file")], not ${pair#*:}"
done
! grep -rqF -- "$token" "$H_SERVICE/logs" || e2e_fail "the log holds the token"
[ "$(grep -rhcF -- "$first_time" "$H_SERVICE/logs" | awk '{ s += $1 } END { print s + 0 }')" = 1 ] || e2e_fail "the first start did not store the dump once"

# A restart: the same hash, the stored GUID and token, no second dump.
run_once 2
second=$(e2e_log register-bodies | sed -n 2p)
jq -e --arg hash "$stored" --arg guid "$guid" --arg token "$token" \
  '.hwHash == $hash and .guid == $guid and .token == $token' <<< "$second" > /dev/null ||
  e2e_fail "the second /register: $(jq -c 'del(.firstInventory)' <<< "$second")"
[ "$(grep -rhcF -- "$first_time" "$H_SERVICE/logs" | awk '{ s += $1 } END { print s + 0 }')" = 1 ] || e2e_fail "the restart stored the dump again"
! grep -rqF -- "$token" "$H_SERVICE/logs" || e2e_fail "the log holds the token"

# A changed stored hash: a clone, which ends the service with status 1.
e2e_db "update SYSTEM_INFORMATION set value='0123456789abcdef0123456789abcdef' where name='HwHash'"
harness_run 90 '
set -u
agent_start service-nosvc
agent_wait 60
' && e2e_fail "the clone started" || true
[ "$(harness_status)" = 1 ] || e2e_fail "the clone ended with status $(harness_status)"
grep -rqF "I am a clone, change Hardware" "$H_SERVICE/logs" || e2e_fail "no clone line in the log"
[ -z "$(machine_misses)" ] || e2e_fail "the machine's stubs met unknown calls: $(machine_misses)"
echo "identity: hash $stored, GUID and token stored and sent again, the clone refused"
