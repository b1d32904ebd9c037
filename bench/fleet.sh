#!/usr/bin/env bash
# What a fleet of agents costs one server, idle and after an outage. For each fleet size N: one
# management-server stand-in (TLS, with a saved state) and one mosquitto on loopback, and N service
# programs started spread over the stagger, each with its own test root, its own agent folder (laid out
# by the installer's command-line install), its own profile (its own "communication" "port"), its own
# physical-memory image with its own serials (so its own hardware hash, and from the stand-in its own
# GUID and token), in a PID, mount and UTS namespace of its own (host name "fleet-NN", /dev/shm of its
# own); the network is shared. The agents run as built (the plan's periods, HTTP pacing 15 s); the
# server's periods of the scenario (bench/fleet_scenario.py) are shortened to --periods so that the idle
# window spans them. The agents share one copy of what none of them writes (the installer bundle's
# programs and payload, the installed programs: hard links); a fleet size's roots are removed before
# the next size starts, and the free space the largest size needs is checked before anything is laid out.
#
# Measured:
#   idle, once every agent registered, subscribed over MQTT, ended its start sequence, emptied its
#   queue and out folder, and the stand-in saw the end of its start-up (its requests from the first
#   through its pending-task fetch, then each within the pacing interval and a margin of the one
#   before, and none since for that long), per agent-hour and per endpoint: requests, bytes
#   in and out (request and answer as the stand-in counts them, TLS records not counted), TLS
#   connections opened; MQTT bytes of the agents' own connections (the broker's sockets, `ss -tin`);
#   resident memory and CPU of each agent;
#   the outage: the stand-in ended and started again on its port with its saved state (refuse), or
#   stopped with SIGSTOP and resumed with SIGCONT (hang); during it each agent is pushed a task over
#   MQTT (its own profile again), whose status and profile check must wait for the server;
#   the recovery wave: requests per 1 s and 10 s, peak-to-mean beside the idle mean, requests per agent
#   in the first minute, the time until every root's "OUTPUT_MQ" table and out folder are empty.
# The run fails (status 1) when an agent does not register, two agents share a GUID, the idle window
# holds a request of an agent's start-up, the stand-in comes back without its agents, an agent ends, a
# queue does not empty, or the recovery window holds no request.
#
# Usage: bench/fleet.sh [--agents 1,10,50] [--idle-minutes 60] [--outage-minutes 5] [--recovery-minutes 15]
#                       [--stagger-seconds 180] [--outage refuse|hang] [--periods 2,4] [--quick] [--bin BIN_FOLDER]
#   --periods REGISTER,CONFIGURATION: the scenario's "registerPeriod" and "configurationPeriod" in
#   minutes (the server's own are 60 and 720); the idle window is at least the longer one.
#   --quick: a trial run; shortens the script's own windows (stagger 10 s, idle 2 min, outage 0.5 min,
#   recovery 4 min, settling 20 s, periods 1,2) unless given; nothing changes in the agent, and the
#   idle window opens after the start-up's last request as in a full run. The recovery window is at
#   least 4 min: a status queued in the outage goes with the queue's 3-minute flush.
#   Minutes may have a fraction. KORVEL_KEEP_TEST_ROOT=1 keeps the work folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
. "$here/common.sh"

agents_list=1,10,50 outage=refuse quick=0 bin=$repo/build/bin
idle_minutes="" outage_minutes="" recovery_minutes="" stagger_seconds="" periods=""
usage() { sed -n '/^# Usage:/,/^#   Minutes/p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --agents) agents_list=$2; shift 2 ;;
    --idle-minutes) idle_minutes=$2; shift 2 ;;
    --outage-minutes) outage_minutes=$2; shift 2 ;;
    --recovery-minutes) recovery_minutes=$2; shift 2 ;;
    --stagger-seconds) stagger_seconds=$2; shift 2 ;;
    --outage) outage=$2; shift 2 ;;
    --periods) periods=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    --bin) bin=$(cd "$2" && pwd); shift 2 ;;
    *) usage ;;
  esac
done
[[ $agents_list =~ ^[1-9][0-9]*(,[1-9][0-9]*)*$ ]] || { echo "--agents: a list of counts such as 1,10,50" >&2; exit 2; }
case $outage in refuse | hang) ;; *) echo "--outage: refuse or hang" >&2; exit 2 ;; esac
for value in "$idle_minutes" "$outage_minutes" "$recovery_minutes" "$stagger_seconds"; do
  [[ -z $value || $value =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "not a number of minutes or seconds: $value" >&2; exit 2; }
done
settle=60
if [ "$quick" = 1 ]; then
  : "${idle_minutes:=2}" "${outage_minutes:=0.5}" "${recovery_minutes:=4}" "${stagger_seconds:=10}" "${periods:=1,2}"
  settle=20
  echo "== --quick: a trial run with shortened windows (idle $idle_minutes min, outage $outage_minutes min," \
       "recovery $recovery_minutes min, stagger $stagger_seconds s, settling $settle s); the agents run as built"
fi
: "${idle_minutes:=60}" "${outage_minutes:=5}" "${recovery_minutes:=15}" "${stagger_seconds:=180}" "${periods:=2,4}"
awk -v r="$recovery_minutes" 'BEGIN { exit !(r + 0 >= 4) }' ||
  { echo "--recovery-minutes $recovery_minutes: at least 4 (the queue's flush comes every 3 min)" >&2; exit 2; }
[[ $periods =~ ^[1-9][0-9]*,[1-9][0-9]*$ ]] || { echo "--periods: two counts of minutes such as 2,4" >&2; exit 2; }
longest_period=$(tr , '\n' <<< "$periods" | sort -n | tail -1)
awk -v i="$idle_minutes" -v p="$longest_period" 'BEGIN { exit !(i + 0 >= p + 0) }' ||
  { echo "--idle-minutes $idle_minutes: the idle window must span the longest period ($longest_period min)" >&2; exit 2; }
seconds_of() { awk -v m="$1" -v f="$2" 'BEGIN { printf "%d", m * f + 0.5 }'; }
idle_s=$(seconds_of "$idle_minutes" 60)
outage_s=$(seconds_of "$outage_minutes" 60)
recovery_s=$(seconds_of "$recovery_minutes" 60)
stagger_s=$(seconds_of "$stagger_seconds" 1)
[ -x "$bin/Korvel.Agent.NuclixService" ] || { echo "needs $bin/Korvel.Agent.NuclixService (a build with test hooks)" >&2; exit 2; }
[ -x "$bin/Korvel.Agent.UnixInstaller.app/Contents/MacOS/Korvel.Agent.UnixInstaller" ] ||
  { echo "needs the installer $bin/Korvel.Agent.UnixInstaller.app (it lays out each agent folder)" >&2; exit 2; }

# Under ctest the work folder lies in the launcher's root; by hand in a temporary folder.
if [ -n "${KORVEL_ROOT:-}" ]; then
  work=$(mktemp -d "$KORVEL_ROOT/fleet-XXXXXX")
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-fleet-XXXXXX")
fi
H_PARENT_ROOT=$work
. "$repo/Tests/EndToEnd/harness.sh"
. "$repo/Tests/EndToEnd/peers.sh"
. "$repo/Tests/EndToEnd/install.sh"
# The service's plug-ins are the whole run's.
plugins="Korvel.Agent.Tabulo.Library.so Korvel.Agent.Voltaro.Library.so"
export KORVEL_HTTP_PACING_MS=15000
namespaces=() roots=()
fleet_stop_agents() {
  local root pid
  touch "$work/abort"
  for root in "${roots[@]}"; do touch "$root/fleet-stop"; done
  for pid in "${namespaces[@]}"; do wait "$pid" 2> /dev/null || true; done
  namespaces=() roots=()
}
fleet_cleanup() {
  set +e
  fleet_stop_agents
  peers_stop
  [ "${KORVEL_KEEP_TEST_ROOT:-}" = 1 ] && { echo "== kept $work"; return 0; }
  rm -rf "$work"
}
trap fleet_cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

"$repo/Tests/IO/pki/make_test_pki.sh" "$work/pki" > /dev/null
export SSL_CERT_FILE=$work/pki/ca.pem
now() { date +%s.%N; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# fleet_memory_image ROOT SERIAL: ROOT/dev/mem, a sparse physical-memory image of the SMBIOS fixture
# whose serials are SERIAL, so that each agent has a hardware hash of its own (the probe logs below a
# root of its own, never into the agent's log).
fleet_memory_image() {
  mkdir -p "$1/dev"
  KORVEL_ROOT=$1/probe-root "$bin/korvel_common_probe" smbios-image \
    "$repo/Tests/Fixtures/smbios/typical-2.7.dump.bin" "$1/dev/mem" --serial "$2" > /dev/null
}

# What the agents share, laid out once: the installer bundle as install_bundle lays it out (the
# programs, the plug-ins, the resources, the payload), each agent's bundle a tree of hard links to it
# with an "agent.config" of its own; and empty stand-ins for the harness's copy of the programs,
# which an installed agent does not run.
shared=$work/shared
template_app=$shared/template/Installer/Korvel.Agent.UnixInstaller.app
fleet_share() {
  mkdir -p "$shared/stub" "$shared/template" || return 1
  : > "$shared/stub/Korvel.Agent.NuclixService" && : > "$shared/stub/libKorvel.Agent.Common.so" || return 1
  printf '%s\n' '<?xml version="1.0" encoding="utf-8"?>' '<Configuration/>' > "$shared/stub/agent.config" || return 1
  (H_ROOT=$shared/template && INSTALL_PLUGINS=$plugins install_bundle "$bin" "$shared/stub/agent.config")
}
# fleet_link FOLDER: each file of FOLDER that is the shared payload's file of the same name, byte for
# byte with the same mode and owner, becomes a hard link to it.
fleet_link() {
  local folder=$1 payload=$template_app/Contents/Resources/payload file name
  while IFS= read -r -d '' file; do
    name=${file#"$1"/}
    [ -f "$payload/$name" ] || continue
    [ "$(stat -c '%a %u %g' "$file")" = "$(stat -c '%a %u %g' "$payload/$name")" ] || continue
    cmp -s "$file" "$payload/$name" && { ln -f "$payload/$name" "$file" || return 1; }
  done < <(find "$folder" -type f -print0)
  return 0
}
# The disk the shared copy and one install's own copy of the payload (the installs take turns, each
# linked before the next) take, in MB; and what an agent writes for itself (database, logs, the
# sparse memory image, its configuration), at most, in a run of the default windows.
payload_mb=$(du -smL "$bin/Korvel.Agent.NuclixService" "$bin/libKorvel.Agent.Common.so" \
  $(for name in $plugins; do echo "$bin/$name"; done) "$bin/Korvel.Agent.UnixInstaller.app" 2> /dev/null | awk '{ s += $1 } END { print s + 0 }')
[ -d "$bin/resources" ] && payload_mb=$((payload_mb + $(du -smL "$bin/resources" | cut -f1)))
agent_mb=40
free_mb() { df -Pm "$work" | awk 'NR == 2 { print $4 }'; }

service_of() { echo "$1/etc/Korvel/Korvel AGENT 9"; }
# Every root's queue table and out folder empty.
queues_empty() {
  local root service count
  for root in "${roots[@]}"; do
    service=$(service_of "$root")
    [ -z "$(ls -A "$service/out" 2> /dev/null)" ] || return 1
    count=$(sqlite3 -cmd ".timeout 2000" "$service/data/Agent.9.25.1.0.sqlite3" "select count(*) from OUTPUT_MQ" 2> /dev/null || echo 0)
    [ "$count" = 0 ] || return 1
  done
}
queued_total() {
  local root service count files=0 rows=0
  for root in "${roots[@]}"; do
    service=$(service_of "$root")
    files=$((files + $(ls -A "$service/out" 2> /dev/null | wc -l)))
    count=$(sqlite3 -cmd ".timeout 2000" "$service/data/Agent.9.25.1.0.sqlite3" "select count(*) from OUTPUT_MQ" 2> /dev/null || echo 0)
    rows=$((rows + count))
  done
  echo "$rows queued messages, $files out-folder files"
}
guid_of() { cat "$(service_of "$1")/data/guid.bin" 2> /dev/null || true; }
# The last step of the service's start sequence is the load of the stored schedules.
start_sequence_ended() { grep -aq LoadSchedulesInScheduler "$(service_of "$1")/logs/Korvel.Agent.log" 2> /dev/null; }
# The time of the stand-in's last logged request (0 when none); its lines begin with the time.
last_request_time() {
  local time
  time=$(tac "$STAND_IN_LOG" 2> /dev/null | grep -m1 '"method"' | sed -n 's/^{"time": \([0-9.]*\),.*/\1/p')
  echo "${time:-0}"
}
subscribed() { grep -aq "Received SUBSCRIBE from $1" "$MQTT_LOG" 2> /dev/null; }
# The service pids, one line "root pid" each, as this shell sees them (one find for all of /proc).
service_pids() {
  local root link pid
  declare -A wanted=()
  for root in "${roots[@]}"; do wanted[$root/opt/local/korvel/Korvel.Agent.NuclixService]=$root; done
  while read -r pid link; do
    [ -n "${wanted[$link]:-}" ] && echo "${wanted[$link]} $pid"
  done < <(find /proc -mindepth 2 -maxdepth 2 -name exe -lname '*/opt/local/korvel/Korvel.Agent.NuclixService' \
             -printf '%h %l\n' 2> /dev/null | sed 's|^/proc/||')
  return 0
}
# The broker's side of the agents' MQTT connections with their byte counts (received from the agent,
# sent to it: the kernel's per-socket counts, so only the agents' own traffic; nobody else connects).
mqtt_sockets() { ss -tinH state established "( sport = :$MQTT_PORT )" > "$1" 2> /dev/null || : > "$1"; }
clock=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2> /dev/null || echo 0; }

# fleet_lay_out NUMBER (in the agent's subshell): its root and agent folder; on a failure its reason
# is in $work/layout-NUMBER.why and the status is 1.
fleet_lay_out() {
  local i=$1 why=$work/layout-$1.why
  harness_init "$shared/stub" Korvel.Agent.NuclixService > "$why" 2>&1 || { echo "the test root could not be made" >> "$why"; return 1; }
  rm -rf "$H_ROOT/bin"
  INSTALL_BUNDLE=$H_ROOT/Installer/Korvel.Agent.UnixInstaller.app
  INSTALL_FOLDER=$H_ROOT/opt/local/korvel
  INSTALL_LOG=$H_ROOT/tmp/KorvelAgent.log
  INSTALL_OUTPUT=$H_ROOT/installer.out
  export INSTALL_BUNDLE INSTALL_FOLDER INSTALL_LOG INSTALL_OUTPUT
  {
    cp -al "$shared/template/Installer" "$H_ROOT/Installer" && rm -f "$INSTALL_BUNDLE/Contents/Resources/agent.config" &&
      printf '%s\n%s\n' '<?xml version="1.0" encoding="utf-8"?>' \
        "<Configuration><communication port=\"${ports[$((i - 1))]}\" registerPeriod=\"$register_minutes\"><serverAddress><url>https://127.0.0.1:9/bundle</url></serverAddress></communication><profile id=\"1\"/></Configuration>" \
        > "$INSTALL_BUNDLE/Contents/Resources/agent.config" && chmod 0644 "$INSTALL_BUNDLE/Contents/Resources/agent.config" &&
      install -d -m 1777 "$H_ROOT/tmp"
  } >> "$why" 2>&1 || { echo "the installer bundle could not be laid out" >> "$why"; return 1; }
  # One install at a time: each copies the payload into its agent folder, linked to the shared copy
  # before the next install starts.
  {
    flock 9 || { echo "no turn for the install" >> "$why"; return 1; }
    install_run "https://127.0.0.1:$node_port/node" "$((1000 + i))" >> "$why" 2>&1 || return 1
    fleet_link "$INSTALL_FOLDER" >> "$why" 2>&1 || { echo "the installed programs could not be linked" >> "$why"; return 1; }
  } 9> "$work/layout.lock"
  fleet_memory_image "$H_ROOT" "$(printf 'FLT%04d' "$i")" >> "$why" 2>&1 ||
    { echo "the memory image could not be written" >> "$why"; return 1; }
  rm -f "$why"
}

stand_in_args=()
start_stand_in() {
  local _
  for _ in 1 2 3 4 5; do
    peers_start_stand_in "$run/scenario.json" "${stand_in_args[@]}" && return 0
    sleep 1
  done
  return 1
}

fleet_run() {
  local count=$1 i ports=() run
  run=$work/n$count
  # The phases' bounds: the start-up (600 s after the last start), the windows.
  local total=$((stagger_s + 600 + idle_s + outage_s + recovery_s))
  echo
  echo "==== N = $count agents (stagger $stagger_s s, idle $idle_s s, outage $outage_s s ($outage), recovery $recovery_s s)"
  peers_init "$run/peers"
  peers_start_mosquitto
  local node_port
  node_port=$(peers_free_port)
  # The agents' REST ports: free loopback ports, taken in one go.
  read -ra ports < <(/usr/bin/python3 -S -c 'import socket, sys
held = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in held:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in held))' "$count")
  /usr/bin/python3 "$here/fleet_scenario.py" --periods "$periods" "$node_port" "$MQTT_PORT" "${ports[@]}" > "$run/scenario.json"
  PEERS_LIFETIME=$((total + 600))
  stand_in_args=(--port "$node_port" --tls --cert "$work/pki/server.pem" --key "$work/pki/server.key"
                 --state "$run/peers/stand-in.state.json" --no-body-text)
  start_stand_in
  echo "   stand-in https://127.0.0.1:$node_port (pid $STAND_IN_PID), mosquitto 127.0.0.1:$MQTT_PORT"

  # The agents: each laid out in a subshell of its own (all at once), then started spread over the
  # stagger once every one is laid out.
  local laid=$run/laid-out deadline
  mkdir -p "$laid"
  rm -f "$work/abort"
  for i in $(seq "$count"); do
    (
      # The root, then the agent folder as the installer's command-line install lays it out, from a
      # bundle whose "agent.config" names the agent's own REST port and the scenario's register
      # period (the agent's register timer starts before it has the profile); the install gives the
      # node and the profile. Every step says why it failed (into this subshell's output).
      fleet_lay_out "$i" || { echo "agent $i: $(tail -c 1500 "$work/layout-$i.why" 2> /dev/null)"; touch "$work/abort"; exit 1; }
      echo "$H_ROOT" > "$laid/$i"
      # (Fifty shells wait here: a poll each second keeps their forks few.)
      until [ -e "$run/go" ]; do
        [ -e "$work/abort" ] && exit 1
        sleep 1
      done
      sleep "$(awk -v s="$stagger_s" -v n="$count" -v i="$i" 'BEGIN { print s * (i - 1) / n }')"
      export H_HOSTNAME
      H_HOSTNAME=$(printf 'fleet-%02d' "$i")
      # The namespace's bound covers every phase at its own bound (the start-up deadline, the
      # settling, idle, outage and recovery windows) and the reports between them on a loaded
      # machine. When it is reached, timeout's SIGTERM ends the service too; the namespace's shell
      # (its PID 1, which takes only the signals it handles) records that, so a bound reached is
      # never reported as a service that ended by itself.
      harness_run $((total + settle + 900)) '
trap "echo \"the namespace reached its time bound\" > \"\$H_ROOT/fleet-bound\"" TERM
agent_start service-nosvc
# Watched with builtins only (the state field of /proc/PID/stat; Z: ended, not yet reaped) and one
# sleep every 5 s: a hundred watchers that each forked ps and cut every 2 s kept the machine at a
# load of about 100 by themselves.
agent_gone() {
  local state=""
  { read -r _ _ state _ < "/proc/$AGENT_PID/stat"; } 2> /dev/null
  [ -z "$state" ] || [ "$state" = Z ]
}
until [ -e "$H_ROOT/fleet-stop" ] || [ -e "$H_ROOT/fleet-bound" ] || agent_gone; do
  sleep 5
done
[ -e "$H_ROOT/fleet-stop" ] || [ -e "$H_ROOT/fleet-bound" ] || echo "the service ended by itself" > "$H_ROOT/fleet-ended"
agent_stop 30
' > "$H_ROOT/fleet-namespace.out" 2>&1
    ) > "$laid/$i.out" 2>&1 &
    namespaces+=($!)
  done
  deadline=$((SECONDS + 900))
  until [ "$(find "$laid" -name '[0-9]*' ! -name '*.out' -size +0 | wc -l)" = "$count" ]; do
    [ $SECONDS -ge $deadline ] && { fail "agents not laid out within 900 s"; touch "$work/abort"; return 0; }
    [ -e "$work/abort" ] && {
      fail "an agent could not be laid out ($(free_mb) MB free below $work): $(cat "$laid"/*.out 2> /dev/null | head -c 2000)"
      return 0
    }
    sleep 1
  done
  for i in $(seq "$count"); do roots+=("$(cat "$laid/$i")"); done
  local started
  started=$(now)
  touch "$run/go"
  echo "   $count agents laid out; starting them over $stagger_s s"

  # Start-up: every agent registered (its GUID stored), subscribed to its topic, through its start
  # sequence (the stored schedules loaded, its last step), its queue and out folder empty.
  local root guid waiting
  deadline=$((SECONDS + stagger_s + 600))
  while :; do
    waiting=0
    for root in "${roots[@]}"; do
      guid=$(guid_of "$root")
      if [ -z "$guid" ] || ! subscribed "$guid" || ! start_sequence_ended "$root"; then waiting=$((waiting + 1)); fi
    done
    [ "$waiting" = 0 ] && queues_empty && break
    if [ $SECONDS -ge $deadline ]; then
      fail "$waiting of $count agents not registered, subscribed and through their start sequence within 600 s of the last start ($(queued_total))"
      break
    fi
    sleep 2
  done
  local ready last
  ready=$(now)
  echo "   start sequences done $(awk -v a="$started" -v b="$ready" 'BEGIN { printf "%.0f", b - a }') s after the first start"
  # The stand-in's view: every agent's start-up (its requests from its first on, each within the
  # pacing interval and a margin of the one before, its pending-task fetch among them) has ended, and
  # none of its requests has come for that long since, so nothing of it still waits on the pacing lock.
  # Idle agents keep polling, so the stand-in is never quiet for long with many agents, and waiting
  # for silence would not end.
  local gap=$((KORVEL_HTTP_PACING_MS / 1000 + 10)) open
  deadline=$((SECONDS + 600))
  while :; do
    open=$(/usr/bin/python3 "$here/fleet_report.py" startup "$STAND_IN_LOG" "$count" "$gap" |
      awk -v now="$(now)" -v gap="$gap" '{ if (!$3 || now - $2 <= gap) w++; if ($2 > last) last = $2 } END { printf "%d %.3f", w, last }')
    read -r waiting last <<< "$open"
    [ "$waiting" = 0 ] && break
    if [ $SECONDS -ge $deadline ]; then
      fail "$waiting of $count agents without the end of their start-up (their pending-task fetch, then $gap s without a request) in the stand-in's log within 600 s"
      break
    fi
    sleep 2
  done
  echo "   the start-ups' last request $(awk -v a="$started" -v b="$last" 'BEGIN { printf "%.0f", b - a }') s after" \
       "the first start (the stand-in's log); the idle window opens $(awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%.0f", b - a }') s after it"
  local guids distinct
  guids=$(for root in "${roots[@]}"; do guid_of "$root"; echo; done | sed '/^$/d')
  distinct=$(sort -u <<< "$guids" | wc -l)
  [ "$distinct" = "$count" ] || fail "$count agents hold $distinct distinct GUIDs"

  # Idle.
  declare -A pid_of=() ticks_before=()
  local pid
  while read -r root pid; do pid_of[$root]=$pid; done < <(service_pids)
  [ "${#pid_of[@]}" = "$count" ] || fail "${#pid_of[@]} of $count services running at the idle start"
  for root in "${!pid_of[@]}"; do ticks_before[$root]=$(cpu_ticks "${pid_of[$root]}"); done
  local idle_start idle_end mqtt_received mqtt_sent
  mqtt_sockets "$run/mqtt-before.ss"
  idle_start=$(now)
  echo "   idle from $(date -u +%T) for $idle_s s (the scenario's periods: register $register_minutes min, configuration $configuration_minutes min)"
  sleep "$idle_s"
  mqtt_sockets "$run/mqtt-after.ss"
  idle_end=$(now)
  # The start-ups as the whole log shows them now: each ended before the window opened.
  local number
  while read -r number last fetched; do
    [ "$fetched" = 1 ] || fail "agent $number: no pending-task fetch in its start-up"
    awk -v l="$last" -v s="$idle_start" 'BEGIN { exit !(l >= s) }' &&
      fail "the idle window holds a request of agent $number's start-up ($(awk -v l="$last" -v s="$idle_start" 'BEGIN { printf "%.0f", l - s }') s after it opened)"
  done < <(/usr/bin/python3 "$here/fleet_report.py" startup "$STAND_IN_LOG" "$count" "$gap")
  local rss_sum=0 cpu_sum=0 rss_max=0 cpu_max=0 rss cpu
  for root in "${!pid_of[@]}"; do
    pid=${pid_of[$root]}
    rss=$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$pid/status" 2> /dev/null || echo 0)
    cpu=$(awk -v a="${ticks_before[$root]}" -v b="$(cpu_ticks "$pid")" -v c="$clock" -v s="$idle_s" \
      'BEGIN { printf "%.4f", (b - a) / c / s * 100 }')
    rss_sum=$((rss_sum + rss)); [ "$rss" -gt "$rss_max" ] && rss_max=$rss
    cpu_sum=$(awk -v a="$cpu_sum" -v b="$cpu" 'BEGIN { print a + b }')
    cpu_max=$(awk -v a="$cpu_max" -v b="$cpu" 'BEGIN { print (b > a) ? b : a }')
  done
  local window="the idle window of $idle_s s from $(date -u -d "@${idle_start%.*}" +%T)"
  echo "   idle, per agent-hour over $window (the stand-in's counts; TLS connections are the stand-in's connection numbers):"
  /usr/bin/python3 "$here/fleet_report.py" idle "$STAND_IN_LOG" "$idle_start" "$idle_end" "$count" > "$run/idle.txt"
  sed '$d' "$run/idle.txt"
  local sockets_before sockets_after sockets_gone
  read -r mqtt_received mqtt_sent sockets_before sockets_after sockets_gone < <(/usr/bin/python3 "$here/fleet_report.py" mqtt \
    "$run/mqtt-before.ss" "$run/mqtt-after.ss" "$idle_start" "$idle_end" "$count")
  echo "   MQTT bytes per agent-hour over $window (the broker's $sockets_after connections to the agents, $sockets_before at" \
       "the start, $sockets_gone gone): received $mqtt_received, sent $mqtt_sent"
  [ "$sockets_after" = "$count" ] || fail "$sockets_after MQTT connections to $count agents at the idle window's end"
  local rss_mean cpu_mean
  rss_mean=$(awk -v s="$rss_sum" -v n="$count" 'BEGIN { printf "%.0f", s / n }')
  cpu_mean=$(awk -v s="$cpu_sum" -v n="$count" 'BEGIN { printf "%.4f", s / n }')
  echo "   per agent over $window: RSS mean $rss_mean kB (max $rss_max kB), CPU mean $cpu_mean % of a core (max $cpu_max %)"
  tail -1 "$run/idle.txt" | /usr/bin/python3 -c 'import json, sys
row = json.loads(sys.stdin.read())
row.update(mqttReceived=float(sys.argv[1]), mqttSent=float(sys.argv[2]), rssKb=float(sys.argv[3]), cpuPercent=float(sys.argv[4]))
print(json.dumps(row))' "$mqtt_received" "$mqtt_sent" "$rss_mean" "$cpu_mean" >> "$work/summary.jsonl"
  local idle_rate
  idle_rate=$(tail -1 "$run/idle.txt" | /usr/bin/python3 -c 'import json, sys; print(json.loads(sys.stdin.read())["requestsPerSecond"])')

  # The outage.
  local agents_before back
  agents_before=$(/usr/bin/python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["agents"]))' "$run/peers/stand-in.state.json")
  [ "$agents_before" = "$count" ] || fail "the stand-in's state holds $agents_before agents, not $count"
  echo "   outage ($outage) from $(date -u +%T) for $outage_s s; each agent is pushed a task in it"
  if [ "$outage" = refuse ]; then
    peers_stop_one "$STAND_IN_PID"
    STAND_IN_PID=""
    fleet_push_tasks
    sleep "$outage_s"
    start_stand_in || { fail "the stand-in did not start again on port $node_port"; return 0; }
  else
    kill -STOP "$STAND_IN_PID"
    fleet_push_tasks
    sleep "$outage_s"
    kill -CONT "$STAND_IN_PID"
  fi
  back=$(now)
  echo "   at the end of the outage: $(queued_total)"

  # The recovery wave.
  local empty_after="" recovery_end
  recovery_end=$(awk -v b="$back" -v r="$recovery_s" 'BEGIN { printf "%.3f", b + r }')
  local checked
  while [ "$(awk -v e="$recovery_end" -v n="$(now)" 'BEGIN { print (n < e) }')" = 1 ]; do
    checked=$(now)
    if [ -z "$empty_after" ] && queues_empty; then
      empty_after=$(awk -v b="$back" -v n="$checked" 'BEGIN { printf "%.0f", n - b }')
    fi
    sleep 2
  done
  echo "   recovery, over the $recovery_s s from the end of the outage ($(date -u -d "@${back%.*}" +%T)):"
  /usr/bin/python3 "$here/fleet_report.py" wave "$STAND_IN_LOG" "$back" "$recovery_end" "$count" "$idle_rate" | tee "$run/wave.txt"
  grep -q '^   requests in the window: 0 ' "$run/wave.txt" && fail "the recovery window holds no request: no work waited for the server"
  echo "   at the end of the recovery window: $(queued_total)"
  if [ -n "$empty_after" ]; then
    echo "   every OUTPUT_MQ and out folder empty $empty_after s after the end of the outage"
  else
    fail "queues not empty $recovery_s s after the outage: $(queued_total)"
  fi

  # The same agents after the outage: each GUID the one it had, the stand-in's state still N agents.
  local after
  after=$(for root in "${roots[@]}"; do guid_of "$root"; echo; done | sed '/^$/d')
  [ "$after" = "$guids" ] || fail "GUIDs changed over the outage"
  agents_before=$(/usr/bin/python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["agents"]))' "$run/peers/stand-in.state.json")
  [ "$agents_before" = "$count" ] || fail "after the outage the stand-in's state holds $agents_before agents, not $count"
  for root in "${roots[@]}"; do
    [ -e "$root/fleet-ended" ] && fail "the agent of $root ended by itself"
    [ -e "$root/fleet-bound" ] && fail "the namespace of $root reached its time bound before the run's end"
  done
  return 0
}

# A pushed task, over MQTT, to each agent's topic (the broker stays up in the outage): the profile
# change to the agent's own profile, whose status (and profile check) must wait for the server.
fleet_push_tasks() {
  local root guid i=0 profile
  for root in "${roots[@]}"; do
    i=$((i + 1))
    guid=$(guid_of "$root")
    profile=$(printf '%s' "$((1000 + i))" | base64)
    mosquitto_pub -h 127.0.0.1 -p "$MQTT_PORT" -q 1 -t "korvel/agents/$guid/tasks" -m \
      "{\"type\":32027,\"value\":0,\"status\":0,\"id\":$((900 + i)),\"timestamp\":1700000000123,\"creationDate\":1700000000000,\"data\":{\"actionCode\":511,\"applicationCode\":0,\"taskName\":\"fleet-outage-$i\",\"parameters\":{\"ProfileId\":\"$profile\"},\"schedule\":{\"delay\":0}}}" ||
      fail "the pushed task could not be published"
  done
}

echo "== fleet of the service in $bin; HTTP pacing $KORVEL_HTTP_PACING_MS ms; load $(cut -d' ' -f1-3 /proc/loadavg)"
IFS=, read -r register_minutes configuration_minutes <<< "$periods"
echo "== the scenario's periods shortened to register $register_minutes min and configuration $configuration_minutes min" \
     "(the server's: 60 and 720) so that the idle window of $idle_s s spans them"
IFS=, read -ra sizes <<< "$agents_list"
largest=$(printf '%s\n' "${sizes[@]}" | sort -n | tail -1)
# The disk: the shared copy, one install's own copy, and each agent's own files for the largest size
# (a size's roots are removed before the next one starts).
need_mb=$((2 * payload_mb + largest * agent_mb + 200))
have_mb=$(free_mb)
if [ "$have_mb" -lt "$need_mb" ]; then
  echo "FAIL: N = $largest needs about $need_mb MB free below $work ($payload_mb MB of programs shared, $agent_mb MB an agent), which has $have_mb MB: nothing laid out"
  exit 1
fi
fleet_share > "$work/share.out" 2>&1 || { echo "FAIL: the shared installer bundle could not be laid out: $(head -c 2000 "$work/share.out")"; exit 1; }
used_before=$(du -sm "$work" | cut -f1)
echo "== disk: $have_mb MB free below $work, about $need_mb MB needed; the shared copy $used_before MB"
for count in "${sizes[@]}"; do
  fleet_run "$count"
  echo "   disk used below $work at N = $count: $(du -sm "$work" | cut -f1) MB (before the roots are removed)"
  fleet_stop_agents
  peers_stop
  [ "${KORVEL_KEEP_TEST_ROOT:-}" = 1 ] || rm -rf "$work"/harness-*
done
echo
echo "==== per-agent idle figures by fleet size (per agent-hour; RSS in kB, CPU in % of a core)"
/usr/bin/python3 "$here/fleet_report.py" compare "$work/summary.jsonl" | bench_goals
if [ "$failures" -gt 0 ]; then
  echo "== $failures checks failed"
  exit 1
fi
