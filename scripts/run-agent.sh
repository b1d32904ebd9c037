#!/usr/bin/env bash
# The agent's main job, run as a user runs it: installs the Debian packages, builds the service
# program, the user program, the plug-ins of the run, the installer and the probe that makes the
# fixture machine's memory image (the test build, with the hooks that keep the agent below a scratch
# root), lays out the fixture machine (Tests/EndToEnd/machine/) under a fresh scratch root and the
# agent folder in it through the installer's command-line install, starts mosquitto and the
# management-server stand-in on free loopback ports with the whole-run scenario
# (Tests/Peers/scenarios/whole_run.json, the one the end-to-end suite checks) and the software-delivery
# pieces (software_delivery.json, as the installed run merges them), and runs the service
# program in the foreground (in a PID namespace of its own), printing each milestone as it happens
# (the asset-inventory document as "inventory document uploaded (<name>, <size>)", the software-
# delivery execution 501 of the scenario with the statuses the stand-in received as "delivery 501:
# downloaded, verified, run, reported (2 4 5 6)"). With --with-user the user program runs beside the
# service as the account 65534 on an Xvfb of its own, and the run also takes the user-dialogs step
# (a remote-control consent and the restart question, answered through the real dialogs with xdotool;
# Tests/EndToEnd/user_dialogs_step.sh), printing the screenshots' paths.
# Runs until Ctrl-C, or for --for SECONDS; then stops everything it started, by pid, and says where
# the scratch root and the logs are; its status is 1 when the delivery or the dialog step failed.
# Nothing leaves 127.0.0.1; the machine's agent folders are never touched.
# Usage: bash scripts/run-agent.sh [--for SECONDS] [--with-user]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

seconds=0
with_user=0
while [ $# -gt 0 ]; do
  case $1 in
    --for) seconds=${2:?--for needs a number of seconds}; shift 2 ;;
    --for=*) seconds=${1#--for=}; shift ;;
    --with-user) with_user=1; shift ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (usage: bash scripts/run-agent.sh [--for SECONDS] [--with-user])" >&2; exit 2 ;;
  esac
done
case $seconds in ''|*[!0-9]*) echo "--for needs a whole number of seconds" >&2; exit 2 ;; esac

echo "== the agent is built WITH TEST HOOKS: every folder it uses lies below a scratch root, its key is the" \
     "test cipher material, its HTTP pacing is ${KORVEL_HTTP_PACING_MS:-2000} ms; an installed agent (no hooks) uses the real folders"
bash scripts/install-deps.sh
build=${KORVEL_BUILD_DIR:-build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/korvel-ccache}
# The same configuration as scripts/run-tests.sh, so both share one build folder.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_DEBUG_INFO=OFF -DKORVEL_BUILD_TESTS=ON \
      -DKORVEL_WERROR=ON > /dev/null
cmake --build "$build" --parallel "${KORVEL_BUILD_JOBS:-$(nproc)}" \
      --target Korvel.Agent.NuclixService Korvel.Agent.NuclixService.User Korvel.Agent.Tabulo.Library \
               Korvel.Agent.Voltaro.Library Korvel.Agent.Delvar.Library Korvel.Agent.UnixInstaller korvel_common_probe \
               $( [ $with_user = 1 ] && echo Korvel.Agent.Helvio.Library Korvel.Agent.Meterix.Library )

# From here on the script supervises processes: a failing step is reported, never a reason to leave
# them running.
set +e
. Tests/EndToEnd/harness.sh
. Tests/EndToEnd/peers.sh
. Tests/EndToEnd/whole_run.sh
. Tests/EndToEnd/software_delivery_step.sh
[ $with_user = 1 ] && . Tests/EndToEnd/user_dialogs_step.sh
# The scratch root stays for a look afterwards; each run makes a new one.
export KORVEL_KEEP_TEST_ROOT=1
export KORVEL_HTTP_PACING_MS=${KORVEL_HTTP_PACING_MS:-2000}
PEERS_LIFETIME=$(( seconds > 0 ? seconds + 120 : 3600 ))
watcher="" delivery=""
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvel-run-XXXXXX")
finish() {
  trap - EXIT INT TERM
  echo "== stopping the service, the stand-in and mosquitto"
  whole_run_stop 2> /dev/null || true
  local failed=0 failures_before=$WR_FAILURES
  if [ $with_user = 1 ] && [ -n "${H_ROOT:-}" ]; then
    dialogs_after_stop
    dialogs_finish
    [ "$WR_FAILURES" -gt "$failures_before" ] && { echo "== the user-dialogs step FAILED after the stop (above)"; failed=1; }
  fi
  peers_stop
  [ -n "$watcher" ] && { kill "$watcher" 2> /dev/null; wait "$watcher" 2> /dev/null; }
  if [ -n "$delivery" ]; then
    kill "$delivery" 2> /dev/null
    wait "$delivery" 2> /dev/null
    if [ ! -s "$H_ROOT/delivery-line" ]; then
      echo "   delivery 501: FAILED: not reported in full when the run ended (statuses so far: $(delivery_check statuses 501))"
      touch "$H_ROOT/delivery-failed"
    fi
    [ -e "$H_ROOT/delivery-failed" ] && failed=1
  fi
  rm -rf "$scratch"
  if [ -n "${H_ROOT:-}" ]; then
    echo "== scratch root: $H_ROOT"
    echo "   agent log:        $H_LOG"
    echo "   stand-in's log:   $STAND_IN_LOG"
    echo "   mosquitto's log:  $MQTT_LOG"
    echo "   service database: $WR_DB"
    [ -s "${MACHINE_RECORDS:-}/misses" ] && echo "   the fixture machine's stubs met unknown calls: $MACHINE_RECORDS/misses"
  fi
  [ $failed = 0 ] || exit 1
}
trap 'exit 0' INT TERM
# The agent folder comes from the installer, on the fixture machine, with the delivery plug-in.
export WR_INSTALL=1 WR_MACHINE=1
WR_PLUGIN="$WR_PLUGIN $DELIVERY_PLUGIN"
# The user program ends itself without the asset-inventory and metering plug-ins.
[ $with_user = 1 ] && WR_PLUGIN="$WR_PLUGIN Korvel.Agent.Meterix.Library.so Korvel.Agent.Helvio.Library.so"
# The whole run's scenario with the software-delivery pieces: execution 501 to download, verify and run.
delivery_scenario "$WR_SCENARIO_DEFAULT" "$scratch/scenario.json" || { echo "== no scenario"; rm -rf "$scratch"; exit 1; }
whole_run_init "$repo/$build/bin" "$scratch/scenario.json" ||
  { echo "== the installed agent or the peers could not be laid out"; rm -rf "$scratch"; exit 1; }
trap finish EXIT
if [ $with_user = 1 ]; then
  dialogs_prepare "$H_ROOT/artefacts/user-dialogs" || { echo "== no display for the user program"; exit 1; }
  echo "== the user program runs beside the service as 65534 on the Xvfb $DISPLAY"
fi
echo "== scratch root $H_ROOT (installed agent in $H_BIN by the installer, its log $INSTALL_LOG; service folders in $H_SERVICE)"
echo "== mosquitto on 127.0.0.1:$MQTT_PORT, the stand-in on 127.0.0.1:$STAND_IN_PORT (nodes $WR_NODE1, $WR_NODE2)"
whole_run_start "$(( seconds > 0 ? seconds : 3600 ))"
echo "== the service runs (pid in its namespace: $(cat "$H_ROOT/wr-started")); Ctrl-C ends the run"
/usr/bin/python3 Tests/EndToEnd/whole_run_check.py milestones --follow "$H_ROOT" &
watcher=$!
# Execution 501: the statuses the stand-in received, printed once complete (or once they can no longer be).
delivery_watch() {
  local statuses deadline=$((SECONDS + 300))
  while [ $SECONDS -lt $deadline ]; do
    statuses=$(delivery_check statuses 501)
    if [ "$statuses" = "2 4 5 6" ]; then
      echo "   [$(date +%H:%M:%S)] delivery 501: downloaded, verified, run, reported ($statuses)" | tee "$H_ROOT/delivery-line"
      return 0
    fi
    case "2 4 5 6" in
      "$statuses"*) ;;
      *) echo "   [$(date +%H:%M:%S)] delivery 501: FAILED: the stand-in received the statuses ($statuses), not 2 4 5 6" |
           tee "$H_ROOT/delivery-line"
         touch "$H_ROOT/delivery-failed"
         return 1 ;;
    esac
    sleep 1
  done
  echo "   delivery 501: FAILED: not reported in full within 300 s (statuses: $statuses)" | tee "$H_ROOT/delivery-line"
  touch "$H_ROOT/delivery-failed"
}
delivery_watch &
delivery=$!
whole_run_publish_when_registered
started=$SECONDS
status=0
if [ $with_user = 1 ]; then
  echo "== the user-dialogs step: the remote-control consent and the restart question"
  dialogs_step_check 60
  [ "$WR_FAILURES" = 0 ] && echo "== the user-dialogs step passed" || { echo "== the user-dialogs step FAILED ($WR_FAILURES check(s))"; status=1; }
  for shot in $DIALOGS_SCREENSHOTS; do echo "   screenshot: $shot"; done
fi
while [ -n "${WR_NAMESPACE_PID:-}" ] && kill -0 "$WR_NAMESPACE_PID" 2> /dev/null; do
  [ "$seconds" -gt 0 ] && [ $((SECONDS - started)) -ge "$seconds" ] && break
  sleep 1
done
kill -0 "${WR_NAMESPACE_PID:-0}" 2> /dev/null || echo "== the service ended: $(tail -2 "$H_ROOT/wr-namespace.out")"
exit $status
