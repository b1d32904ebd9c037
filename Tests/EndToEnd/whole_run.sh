# The whole run of the agent, shared by scripts/run-agent.sh and the end-to-end suite: an installed
# agent folder under a root of its own (harness.sh), mosquitto and the management-server stand-in on
# free loopback ports (peers.sh) with the whole-run scenario, and the service program started and
# stopped in a PID namespace of its own. Source it from bash after harness.sh and peers.sh:
#   whole_run_init BIN_FOLDER [SCENARIO]   lays out the agent (program, shared library, the plug-ins of
#                                          $WR_PLUGIN, "agent.config" naming both nodes and profile 7, the test
#                                          cipher material 0600), the fixture ".txt" files, starts the peers;
#                                          with WR_INSTALL=1 the installer lays out the agent folder instead
#                                          (install.sh: the bundle's "agent.config" names both nodes, the
#                                          install gives the first node and profile 7; with $WR_INSTALL_URL
#                                          the install gives that URL instead, which the bundle's
#                                          "agent.config" then names before both nodes); its status is then
#                                          the installer's. With WR_MACHINE=1 the run happens on the fixture
#                                          machine (machine.sh; the probe $WR_PROBE, the bin folder's by
#                                          default; $WR_MACHINE_SERIAL the image's serials when set)
#   whole_run_start [SECONDS]              starts the service (service-nosvc) in its namespace, in the
#                                          background, for at most SECONDS (600 by default). With
#                                          WR_USER_PROGRAM=1 the user program (user-mode) runs beside it as
#                                          the account 65534, started once the service's IPC queues and its
#                                          profile copy for the user processes ("agent_config.bin") exist (output in
#                                          $H_ROOT/user.stdout and .stderr, pid in $H_ROOT/wr-user-started),
#                                          and ended before the service
#   whole_run_stop                         SIGTERM to the service, then waits for the namespace to end
#   whole_run_kill                         SIGKILL to the service, then waits for the namespace to end
#   whole_run_cleanup                      the service killed, the peers stopped, the root removed (unless
#                                          KORVEL_KEEP_TEST_ROOT=1); whole_run_init makes it the EXIT trap
#   whole_run_publish_pending_tasks        mosquitto_pub of the 32027 notification for product 1
#   whole_run_publish_when_registered      the same, a few seconds after the registration, once the agent
#                                          subscribed (published anyway when it did not within 60 s)
#   wr_sql QUERY                           sqlite3 on the service database
#   wait_until SECONDS COMMAND...          runs the command until it succeeds, at most SECONDS
#   wr_fail TEXT / wr_finish               a failed check of a step (counted in $WR_FAILURES); the
#                                          steps' EXIT trap
# Paths: $WR_NODE1, $WR_NODE2 (node URLs), $WR_REST_PORT (the agent's "/task" port), $WR_DB, $WR_DATA,
# $WR_OUT, $WR_FILES (the ".txt" files), $WR_GUID, $WR_TOKEN (what the stand-in issues), $WR_TOPIC
# (the enrollment answer's topic).
whole_run_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$whole_run_here/install.sh"
. "$whole_run_here/machine.sh"
WR_SCENARIO_DEFAULT=$whole_run_here/../Peers/scenarios/whole_run.json
WR_GUID=5b0d7c1e-2f4a-4e6b-8c3d-9a1f0e2d4c6b
WR_TOKEN=wr-token-6f1d9e3a
WR_TOPIC=korvel/agents/$WR_GUID/tasks
# The plug-ins of the run (file names of the bin folder, separated by blanks).
WR_PLUGIN="Korvel.Agent.Tabulo.Library.so Korvel.Agent.Voltaro.Library.so"
# The gap between two HTTP exchanges of the agent (15 s in an installed agent), short for the run.
export KORVEL_HTTP_PACING_MS=${KORVEL_HTTP_PACING_MS:-2000}

whole_run_init() {
  local bin=$1 scenario=${2:-$WR_SCENARIO_DEFAULT}
  # shellcheck disable=SC2086
  harness_init "$bin" Korvel.Agent.NuclixService $WR_PLUGIN || return 1
  # Whatever trap harness_init set, the run's processes end with the script (a caller that sets its
  # own EXIT trap afterwards calls whole_run_cleanup from it).
  trap whole_run_cleanup EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  WR_DB="$H_SERVICE/data/Agent.9.25.1.0.sqlite3"
  WR_DATA="$H_SERVICE/data"
  WR_OUT="$H_SERVICE/out"
  WR_FILES=$H_ROOT/Users/tester/Documents
  if [ "${WR_MACHINE:-0}" = 1 ]; then
    machine_init "${WR_PROBE:-$bin/korvel_common_probe}" "${WR_MACHINE_SERIAL:-}" || return 1
  fi
  mkdir -p "$WR_FILES/notes" "$H_ROOT/peers"
  printf 'shopping list\n' > "$WR_FILES/list.txt"
  printf 'meeting notes\n' > "$WR_FILES/notes/meeting.txt"
  printf 'not a text file\n' > "$WR_FILES/notes/image.png"
  peers_init "$H_ROOT/peers"
  peers_start_mosquitto || return 1
  # The agent's remote-administration endpoint listens on every interface, on the port of the
  # configuration and then of the profile: a free port of its own keeps two runs (and any other
  # program) apart. Five digits: the scenario's profile size counts them.
  WR_REST_PORT=$(peers_free_port)
  until [ ${#WR_REST_PORT} = 5 ]; do WR_REST_PORT=$(peers_free_port); done
  # WR_STAND_IN_ARGS: more arguments of the stand-in (--set NAME=VALUE of a scenario), split on blanks.
  # shellcheck disable=SC2086
  peers_start_stand_in "$scenario" --set "MQTT_PORT=$MQTT_PORT" --set "REST_PORT=$WR_REST_PORT" \
    --save-uploads "$H_ROOT/peers/uploads" \
    ${WR_STAND_IN_ARGS:-} || return 1
  WR_NODE1=http://127.0.0.1:$STAND_IN_PORT/conserver1
  WR_NODE2=http://127.0.0.1:$STAND_IN_PORT/node2
  cat > "$H_BIN/agent.config" <<XML
<?xml version="1.0" encoding="utf-8"?>
<Configuration><communication port="$WR_REST_PORT" registerPeriod="60"><serverAddress><url>$WR_NODE1</url><url>$WR_NODE2</url></serverAddress></communication><profile id="7"/></Configuration>
XML
  cp "$H_BIN/agent.config" "$H_ROOT/agent.config.plain"
  export WR_DB WR_DATA WR_OUT WR_FILES WR_NODE1 WR_NODE2 WR_REST_PORT
  if [ "${WR_INSTALL:-0}" = 1 ]; then
    local bundle_config=$H_ROOT/agent.config.bundle
    # The install names its URL first: a URL of the step's own goes before both nodes (the bundle's
    # first node is the one the install replaces).
    if [ -n "${WR_INSTALL_URL:-}" ]; then
      sed "s|<serverAddress>|<serverAddress><url>http://127.0.0.1:$STAND_IN_PORT/bundle</url>|" \
        "$H_ROOT/agent.config.plain" > "$bundle_config"
    else
      cp "$H_ROOT/agent.config.plain" "$bundle_config"
    fi
    INSTALL_PLUGINS="${INSTALL_PLUGINS-$WR_PLUGIN}" install_agent "$bin" "$bundle_config" \
      "${WR_INSTALL_URL:-$WR_NODE1}" 7 || return
    cp "$H_BIN/agent.config" "$H_ROOT/agent.config.plain"
  fi
}

whole_run_start() {
  local bound=${1:-600}
  rm -f "$H_ROOT/wr-stop" "$H_ROOT/wr-kill" "$H_ROOT/wr-started"
  # The service runs in the namespace (with its own /dev/shm, as every harness step) until the stop
  # or kill file appears (or the bound passes).
  harness_run "$((bound + 40))" '
agent_start service-nosvc
echo "$AGENT_PID" > "$H_ROOT/wr-started"
tenths=0 user=
while kill -0 "$AGENT_PID" 2> /dev/null && [ "$(ps -o stat= -p "$AGENT_PID" | cut -c1)" != Z ]; do
  [ -e "$H_ROOT/wr-kill" ] && { agent_signal KILL; break; }
  [ -e "$H_ROOT/wr-stop" ] && break
  [ $tenths -ge '"$((bound * 10))"' ] && break
  if [ "${WR_USER_PROGRAM:-0}" = 1 ] && [ -z "$user" ] && [ -S "$KORVEL_ROOT/var/run/korvel-ipc/KORVEL_IPC_Q_REGISTER" ] &&
    [ -s "$H_BIN/agent_config.bin" ]; then
    user_program_start
    user=$!
    echo "$user" > "$H_ROOT/wr-user-started"
  fi
  sleep 0.1; tenths=$((tenths + 1))
done
[ -n "$user" ] && user_program_stop "$user"
agent_stop 30
' > "$H_ROOT/wr-namespace.out" 2>&1 &
  WR_NAMESPACE_PID=$!
  local deadline=$((SECONDS + 30))
  until [ -s "$H_ROOT/wr-started" ]; do
    [ $SECONDS -ge $deadline ] && { echo "the service did not start" >&2; return 1; }
    sleep 0.1
  done
}

whole_run_wait_end() {
  [ -n "${WR_NAMESPACE_PID:-}" ] || return 0
  wait "$WR_NAMESPACE_PID" 2> /dev/null
  WR_NAMESPACE_PID=""
  return 0
}

whole_run_stop() { touch "$H_ROOT/wr-stop"; whole_run_wait_end; }
# Never fails part-way (it runs as the EXIT trap, also under errexit).
whole_run_cleanup() { whole_run_kill || true; peers_stop || true; harness_cleanup || true; }
whole_run_kill() { touch "$H_ROOT/wr-kill"; whole_run_wait_end; }

whole_run_publish_pending_tasks() {
  mosquitto_pub -h 127.0.0.1 -p "$MQTT_PORT" -q 1 -t "$WR_TOPIC" -m \
    '{"type":32027,"value":1,"status":0,"data":{"actionCode":32027,"applicationCode":1,"taskName":"Pending tasks","parameters":{},"schedule":{"delay":0}}}'
}

# True once mosquitto's log shows the agent (client id: the GUID) subscribed to the enrollment's topic.
wr_subscribed() {
  grep -a -A3 "Received SUBSCRIBE from $WR_GUID" "$MQTT_LOG" 2> /dev/null | grep -F "$WR_TOPIC" > /dev/null
}

whole_run_publish_when_registered() {
  local deadline=$((SECONDS + 120))
  until [ -s "$WR_DATA/guid.bin" ]; do
    [ $SECONDS -ge $deadline ] && { echo "not registered within 120 s" >&2; return 1; }
    sleep 0.2
  done
  deadline=$((SECONDS + 60))
  until [ "${E2E_MQTT:-1}" != 1 ] || wr_subscribed; do
    [ $SECONDS -ge $deadline ] && break
    sleep 0.2
  done
  sleep 3
  wr_subscribed || echo "   (the agent is not subscribed over MQTT: published anyway)"
  whole_run_publish_pending_tasks
}

# The suite's steps on the whole run: wr_fail prints and counts a failed check; wr_finish (their
# EXIT trap) shows the stand-in's last requests and the service's errors when a check failed, then
# ends the run.
WR_FAILURES=0
wr_fail() { echo "FAIL: $*"; WR_FAILURES=$((WR_FAILURES + 1)); }
wr_finish() {
  if [ "$WR_FAILURES" -gt 0 ]; then
    echo "--- the stand-in's requests"; wr_requests | tail -40
    echo "--- the agent's log (errors)"; agent_log_all | grep -a " ERR " | tail -20
  fi
  whole_run_cleanup
}

wr_sql() { sqlite3 -cmd ".timeout 5000" "$WR_DB" "$1"; }

# Waits until the command succeeds (run anew each time), at most SECONDS: wait_until SECONDS COMMAND...
wait_until() {
  local bound=$1 deadline
  shift
  deadline=$((SECONDS + bound))
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}

# The stand-in's request log as "METHOD TARGET" lines, in order.
wr_requests() {
  /usr/bin/python3 -c 'import json, sys
for line in open(sys.argv[1]):
    r = json.loads(line)
    if "method" in r:
        print(r["method"], r["target"])' "$STAND_IN_LOG"
}

