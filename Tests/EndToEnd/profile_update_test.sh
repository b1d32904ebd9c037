#!/usr/bin/env bash
# "Profile, plan and self-update": the whole run's nodes and profile 7, and one core task from the
# first pending-task query (id 42, action 32030, no date). The stand-in sees the profile's HEAD and
# GET, then the update server's version question and the installer's download; the service database
# holds the 12 keys of the periodic plan; the user processes' copy of the configuration names profile 7
# and no proxy password; the fixture installer ran with the three arguments the agent gives it; and
# two task messages for id 42 reached the stand-in with status 2.
# Usage: profile_update_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/peers.sh"
. "$here/whole_run.sh"

installer=$here/../Peers/scenarios/files/fixture_installer.sh
WR_STAND_IN_ARGS="--set INSTALLER_SHA256=$(sha256sum "$installer" | cut -c1-64)"
whole_run_init "$bin" "$here/../Peers/scenarios/profile_update.json" || { echo "FAIL: the peers did not start"; exit 1; }
trap wr_finish EXIT
whole_run_start 180 || { echo "FAIL: the service did not start"; exit 1; }
done_posts() { /usr/bin/python3 "$here/whole_run_check.py" posts "$H_ROOT" | awk '$3 == 2 && $4 == 42 && $5 == 2' | wc -l; }
deadline=$((SECONDS + 120))
until [ -s "$H_ROOT/installer.arguments" ] && [ "$(done_posts)" -ge 2 ]; do
  [ $SECONDS -ge $deadline ] && { wr_fail "no installer run and two results for task 42 within 120 s"; break; }
  sleep 0.2
done
sleep 1
whole_run_stop

requests=$(wr_requests)
/usr/bin/python3 - "$requests" <<'PY' || WR_FAILURES=$((WR_FAILURES + 1))
import sys
lines = sys.argv[1].splitlines()
steps = [("HEAD", "/node2/CommunicationNodeV2/AgentProfile/7"), ("GET", "/node2/CommunicationNodeV2/AgentProfile/7"),
         ("GET", "/node2/api/agentupdate/com.korvelware.dexmon.agent.mac/version"),
         ("GET", "/node2/api/agentupdate/com.korvelware.dexmon.agent.mac")]
at = -1
for method, path in steps:
    found = [i for i, line in enumerate(lines) if i > at and line.split("?")[0] == "%s %s" % (method, path)]
    if not found:
        print("FAIL: no %s %s after request %d" % (method, path, at))
        sys.exit(1)
    at = found[0]
PY
plan=$(wr_sql "select count(*) from DATA where name like 'Agent_ACTIONCODE_%'")
[ "$plan" = 12 ] || wr_fail "DATA holds $plan keys of the plan"
copy=$(base64 -d "$H_BIN/agent_config.bin" 2> /dev/null)
echo "$copy" | grep -q '"profile":"7"' || wr_fail "agent_config.bin: $copy"
echo "$copy" | grep -q "proxyPassword" && wr_fail "agent_config.bin holds a proxy password"
# The installer gets "--", the address of a configured node and the profile id, one argument each.
mapfile -t arguments < "$H_ROOT/installer.arguments" 2> /dev/null
if [ ${#arguments[@]} != 3 ] || [ "${arguments[0]}" != -- ] || [ "${arguments[2]}" != AGENT_PROFILE_ID=7 ] ||
   { [ "${arguments[1]}" != "AGENT_SERVER_ADDRESS=$WR_NODE1" ] && [ "${arguments[1]}" != "AGENT_SERVER_ADDRESS=$WR_NODE2" ]; }; then
  wr_fail "the installer's arguments: ${arguments[*]:-none}"
fi
[ "$(done_posts)" = 2 ] || wr_fail "task 42 results: $(/usr/bin/python3 "$here/whole_run_check.py" posts "$H_ROOT")"

echo "profile, plan and self-update: $WR_FAILURES failure(s)"
[ $WR_FAILURES = 0 ]
