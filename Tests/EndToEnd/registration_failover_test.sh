#!/usr/bin/env bash
# End-to-end step "registration with failover": "agent.config" names two nodes; the first answers
# its registration with HTTP 500 and its test with "false". In the first registration cycle the
# first node gets the registration and the test, then the second node gets a registration with the
# first inventory and accepts it; the database holds the notification server of the answer, and
# "agent.config" names the second node first and the first after it. A start with a new database
# (--reset-db) then registers with the second node first and still knows the first.
# Usage: registration_failover_test.sh BIN_FOLDER
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_init "$1"
peers_start_stand_in "$E2E_SCENARIOS/registration_failover.json"
n1="http://127.0.0.1:$STAND_IN_PORT/n1/conserver"
n2="http://127.0.0.1:$STAND_IN_PORT/n2/conserver"
e2e_config "$n1" "$n2"

harness_run 150 '. "$E2E_LIB"; e2e_run_until_registered /n2/conserver/CommunicationNodeV2/register' ||
  e2e_fail "the run failed"

# The order of the first node's requests and the second node's registration.
order=$(jq -r 'select(.event == null) | .method + " " + (.target | split("?")[0])' "$STAND_IN_LOG" |
        sed -n '/register$\|\/[tT]est$/p' | head -3 | tr '\n' ';')
[ "$order" = "POST /n1/conserver/CommunicationNodeV2/register;GET /n1/conserver/CommunicationNodeV2/test;POST /n2/conserver/CommunicationNodeV2/register;" ] ||
  e2e_fail "requests in this order: $order"
# (jq -e would answer for the last line of the log, which the select drops.)
jq 'select(.event == null and (.target | endswith("/n2/conserver/CommunicationNodeV2/register"))) | .body | fromjson
       | has("firstInventory")' "$STAND_IN_LOG" | sed -n 1p | grep -x true > /dev/null ||
  e2e_fail "the second node's registration lacks the first inventory"
[ "$(e2e_db "select value from CONFIGURATION_MANAGER where name='NOTIFICATION_SERVER_VALUE'")" = "http://127.0.0.1:9/notifications" ] ||
  e2e_fail "no notification server URL in the database"
[ "$(e2e_db "select count(*) from CONFIGURATION_MANAGER where name='NOTIFICATION_SERVER_STATUS'")" = 1 ] ||
  e2e_fail "no notification server status in the database"
# The node list of "agent.config", one URL a line.
config_urls() {
  harness_decrypt_padded "$H_BIN/agent.config" |
    xmllint --xpath '/Configuration/communication/serverAddress/*/text()' -
}
urls=$(config_urls | tr '\n' ' ')
[ "$urls" = "$n2 $n1 " ] || e2e_fail "agent.config names the nodes: $urls"

# A start with a new database reads the node list from the file again: the second node gets the first
# registration, and the first node is still known.
registrations() { jq -r 'select(.event == null) | .target | split("?")[0]' "$STAND_IN_LOG" | grep 'register$'; }
before=$(registrations | wc -l)
n2_before=$(registrations | grep -c /n2/)
harness_run 150 '. "$E2E_LIB"
  agent_start service-nosvc --reset-db
  e2e_wait_log /n2/conserver/CommunicationNodeV2/register '"$((n2_before + 1))"' 120 || { agent_stop; e2e_fail "no second registration"; }
  sleep 2
  e2e_stop' || e2e_fail "the run with a new database failed"
registers=$(registrations | tail -n +$((before + 1)) | tr '\n' ';')
case "$registers" in
  "/n2/conserver/CommunicationNodeV2/register;"*) ;;
  *) e2e_fail "after the restart the registrations went to: $registers" ;;
esac
[ "$(e2e_db "select value from CONFIGURATION_MANAGER where name='MAIN_CONFIGURATION'" | jq -c '[.communication.serverAddress[]]')" = "[\"$n2\",\"$n1\"]" ] ||
  e2e_fail "the new database's node list: $(e2e_db "select value from CONFIGURATION_MANAGER where name='MAIN_CONFIGURATION'")"
urls=$(config_urls | tr '\n' ' ')
[ "$urls" = "$n2 $n1 " ] || e2e_fail "after the restart agent.config names the nodes: $urls"
echo "registration with failover: $order the second node named first, the first kept after a new database"
