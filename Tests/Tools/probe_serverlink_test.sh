#!/usr/bin/env bash
# The server link seen from outside: the configuration manager run from a copy of the bin folder
# (agent.config encrypted in place, checked with openssl, cmp, md5sum and sqlite3), and one REST
# exchange of each kind against the management-server stand-in's default scenario.
set -euo pipefail
probe=$1
fixture=$2
stand_in=$3
. "$(dirname "$0")/probe_test_lib.sh"
probe_bin_copy "$fixture"
config=$root/bin/agent.config
db="$service/data/Agent.9.25.1.0.sqlite3"

cat > "$config" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<Configuration><communication port="8080" registerPeriod="5"><serverAddress><url>https://node.test/conserver</url></serverAddress></communication><profile id="42"/></Configuration>
XML
cp "$config" "$root/work/plain.xml"
raw=$("$bin_probe" config-manager) || fail "config-manager failed"
echo "$raw" | grep -q '"profile":"42"' || fail "no profile 42 in $raw"
[ "$(head -c 5 "$config")" != "<?xml" ] || fail "agent.config is still XML"
[ "$(stat -c %a "$config")" = 600 ] || fail "agent.config mode is $(stat -c %a "$config")"
cmp -s "$config" "$config.bak" || fail "the backup differs from agent.config"
kdf=$(probe_agent_kdf)
openssl enc -d -aes-256-cbc -nopad -K "${kdf:0:64}" -iv "${kdf:64:32}" -in "$config" | tr -d '\0' > "$root/work/decrypted.xml"
grep -q '<profile id="42"/>' "$root/work/decrypted.xml" || fail "openssl does not give the XML back"
hash=$(sqlite3 "$db" "select value from CONFIGURATION_MANAGER where name='FILE_CONFIGURATION_HASH'")
[ "$hash" = "$(md5sum "$config" | cut -c1-32)" ] || fail "stored hash $hash is not md5sum agent.config"
sqlite3 "$db" "select value from CONFIGURATION_MANAGER where name='MAIN_CONFIGURATION'" | grep -q 'node.test' \
  || fail "the database copy lacks the node URL"

echo '{"profile":7,"communication":{"port":0},"helvio":{"proxyPassword":"secret"}}' > "$root/work/profile.json"
raw=$("$bin_probe" config-manager "$root/work/profile.json") || fail "config-manager update failed"
user=$(base64 -d "$root/bin/agent_config.bin")
echo "$user" | grep -q '"profile":"7"' || fail "agent_config.bin lacks the new profile: $user"
! echo "$user" | grep -q proxyPassword || fail "agent_config.bin holds the proxy password"
[ "$(stat -c %a "$root/bin/agent_config.bin")" = 644 ] || fail "agent_config.bin mode"

# One exchange of each kind with the stand-in (default scenario, plain HTTP on loopback).
coproc STAND_IN { exec /usr/bin/python3 "$stand_in" --port 0 --lifetime 120 --log "$root/work/requests.jsonl" 2>"$root/work/stand-in.err"; }
probe_on_exit "kill $STAND_IN_PID"
read -r port <&"${STAND_IN[0]}"
url="http://127.0.0.1:$port/conserver"
"$bin_probe" rest register "$url" | grep -q '"guid":"0f6c1b2e' || fail "register answer"
"$bin_probe" rest head "$url" 0 17 | grep -q 'name="pkg.zip" length=1024 modified=1767323045' || fail "head answer"
printf 'zip bytes' > "$root/work/17_9-1.zipcore"
[ "$("$bin_probe" rest upload "$url" "$root/work/17_9-1.zipcore")" = accepted ] || fail "upload"
grep -q '"payloadLength": 9' "$root/work/requests.jsonl" || fail "the stand-in did not log the payload"
echo "1 passed, 0 failed"
