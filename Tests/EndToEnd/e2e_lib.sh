# What the end-to-end steps share. Outside a harness run, source it first: it brings harness.sh and
# peers.sh; inside the SCRIPT of harness_run, source "$E2E_LIB" for the functions marked (inside).
#   e2e_init BIN_FOLDER [PROGRAM [PLUG-IN...]]  harness_init (the service program by default; give
#                                  it before any plug-in), the peers' folder, and the peers ended at exit
#   e2e_fail TEXT...               prints the text, the tails of the service log and the stand-in's
#                                  log, and ends the step with status 1
#   e2e_config URL... [-- PROFILE] a plain "agent.config" beside the program naming the nodes in order
#   e2e_db SQL                     one query on the service database (sqlite3)
#   e2e_phase NAME                 moves the stand-in to a phase of its scenario
#   e2e_log QUESTION ARGS...       stand_in_log.py on the stand-in's request log
#   e2e_wait_log TEXT [N] [SECONDS] waits until N lines of the stand-in's log hold TEXT
#   e2e_wait_db SQL VALUE [SECONDS] waits until the query answers VALUE
#   e2e_stop [SECONDS]             (inside) SIGTERM and the service's own end by it
#   e2e_wait_outbox_empty [SECONDS] (inside) waits until the out folder is empty, else stops and fails
#   e2e_run_until_registered TEXT [N]  (inside) starts the service, waits until N requests of the
#                                  stand-in hold TEXT and the log has the registration answer, stops it
e2e_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_SCENARIOS=$e2e_here/../Peers/scenarios
# The steps that need the MQTT channel of the service run only when this is 1.
E2E_MQTT=${E2E_MQTT:-1}
# The gap between two exchanges of the service with the server, in test-hook builds (15 s else).
export KORVEL_HTTP_PACING_MS=${KORVEL_HTTP_PACING_MS:-2000}
E2E_LIB=$e2e_here/e2e_lib.sh
export E2E_MQTT E2E_SCENARIOS E2E_LIB

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -f "${H_LOG:-}" ]; then
    echo "--- service log (last 40 lines)" >&2
    tail -n 40 "$H_LOG" >&2
  fi
  if [ -f "${STAND_IN_LOG:-}" ]; then
    echo "--- stand-in (answers, last 30 lines)" >&2
    /usr/bin/python3 -c 'import json, sys
for line in open(sys.argv[1]).readlines()[-30:]:
    e = json.loads(line)
    print(e.get("event") or e.get("method"), e.get("target", ""), e.get("answer", e.get("phase", "")), e.get("accepted", ""))' \
      "$STAND_IN_LOG" >&2 || true
  fi
  exit 1
}

e2e_config() {
  local urls="" profile=42
  while [ $# -gt 0 ]; do
    if [ "$1" = -- ]; then profile=$2; break; fi
    urls="$urls<url>$1</url>"
    shift
  done
  printf '%s\n%s\n' '<?xml version="1.0" encoding="utf-8"?>' \
    "<Configuration><communication port=\"9026\" registerPeriod=\"60\"><serverAddress>$urls</serverAddress></communication><profile id=\"$profile\"/></Configuration>" \
    > "$H_BIN/agent.config"
}

e2e_db() { sqlite3 -cmd ".timeout 5000" "$H_SERVICE/data/Agent.9.25.1.0.sqlite3" "$1"; }

e2e_phase() {
  [ "$(curl -s -m 10 "http://127.0.0.1:$STAND_IN_PORT/__stand-in/phase/$1")" = ok ] || e2e_fail "no phase $1"
}

e2e_log() { /usr/bin/python3 "$e2e_here/stand_in_log.py" "$STAND_IN_LOG" "$@"; }

e2e_wait_log() { e2e_log wait "$1" "${2:-1}" "${3:-60}"; }

e2e_wait_db() {
  local sql=$1 value=$2 bound=${3:-60} tenths=0
  until [ -f "$H_SERVICE/data/Agent.9.25.1.0.sqlite3" ] && [ "$(e2e_db "$sql" 2> /dev/null)" = "$value" ]; do
    [ $tenths -ge $((bound * 10)) ] && return 1
    sleep 0.1
    tenths=$((tenths + 1))
  done
}

# Inside a harness run: SIGTERM, then the service's own end by it (status 255); any other end (a
# crash, the kill after the bound) fails the step.
e2e_stop() {
  local status=0
  agent_stop "${1:-60}" || status=$?
  [ "$status" = 255 ] || e2e_fail "the service ended with status $status after SIGTERM"
}

e2e_wait_outbox_empty() {
  local bound=${1:-60} tenths=0
  until [ -z "$(ls "$H_SERVICE/out")" ]; do
    [ $tenths -ge $((bound * 10)) ] && { agent_stop; e2e_fail "the out folder did not empty: $(ls "$H_SERVICE/out")"; }
    sleep 0.1
    tenths=$((tenths + 1))
  done
}

e2e_run_until_registered() {
  agent_start service-nosvc
  e2e_wait_log "$1" "${2:-1}" 120 || { agent_stop; e2e_fail "no request with $1"; }
  wait_for_line "Register response" "$H_LOG" 30 || { agent_stop; e2e_fail "no registration answer in the log"; }
  sleep 2
  e2e_stop
}

# Inside a harness run the shell is the first process of its own PID namespace: the peers and their
# pids belong outside.
if [ "$$" != 1 ]; then
  . "$e2e_here/harness.sh"
  . "$e2e_here/peers.sh"
  e2e_init() {
    harness_init "$@"
    peers_init "$H_ROOT/peers"
    # The peers end with the step, also when the harness keeps the root of a run by hand.
    # (set +e: the last kill of peers_stop fails for a peer that has already ended.)
    trap 'set +e; peers_stop; harness_cleanup' EXIT
  }
fi
