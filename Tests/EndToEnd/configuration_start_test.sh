#!/usr/bin/env bash
# End-to-end step "configuration at start": a plain "agent.config" naming the stand-in sits beside
# the program. Once the service has started, the file is encrypted in place (mode 0600, no longer
# XML), openssl with the test material gives the XML back, the backup is a byte copy, and the
# service database holds the file's MD5 and the configuration copy with the node and the profile.
# Usage: configuration_start_test.sh BIN_FOLDER
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_init "$1"
peers_start_stand_in "$E2E_SCENARIOS/configuration_start.json"
url="http://127.0.0.1:$STAND_IN_PORT/conserver"
e2e_config "$url" -- 42
cp "$H_BIN/agent.config" "$H_ROOT/plain.xml"

harness_run 150 '. "$E2E_LIB"; e2e_run_until_registered /register' || e2e_fail "the run failed"

config=$H_BIN/agent.config
[ "$(head -c 5 "$config")" != "<?xml" ] || e2e_fail "agent.config is still XML"
[ "$(stat -c %a "$config")" = 600 ] || e2e_fail "agent.config has mode $(stat -c %a "$config")"
harness_decrypt_padded "$config" > "$H_ROOT/decrypted.xml" || e2e_fail "openssl cannot decrypt agent.config"
grep -q '<profile id="42"/>' "$H_ROOT/decrypted.xml" || e2e_fail "the decrypted file lacks the profile: $(cat "$H_ROOT/decrypted.xml")"
grep -qF "<url>$url</url>" "$H_ROOT/decrypted.xml" || e2e_fail "the decrypted file lacks the node"
cmp -s "$config" "$config.bak" || e2e_fail "the backup differs from agent.config"
hash=$(e2e_db "select value from CONFIGURATION_MANAGER where name='FILE_CONFIGURATION_HASH'")
[ "$hash" = "$(md5sum < "$config" | cut -c1-32)" ] || e2e_fail "stored hash $hash is not the MD5 of agent.config"
main=$(e2e_db "select value from CONFIGURATION_MANAGER where name='MAIN_CONFIGURATION'")
jq -e --arg url "$url" '.profile == "42" and ([.communication.serverAddress[]] == [$url])' <<< "$main" > /dev/null ||
  e2e_fail "MAIN_CONFIGURATION does not hold the node and the profile: $main"
echo "configuration at start: encrypted in place, backup and hash agree, database copy names $url"
