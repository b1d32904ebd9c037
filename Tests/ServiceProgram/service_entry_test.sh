#!/usr/bin/env bash
# The service program's entry, seen from outside: its command line, folders, first and last log
# lines and exit statuses, each run in a copy of the bin folder under a root of its own, inside a PID
# namespace. Usage: service_entry_test.sh BIN_FOLDER [delayed] (delayed: the flags that wait, slow)
set -uo pipefail
bin=$1
. "$(dirname "$0")/../EndToEnd/harness.sh"
. "$(dirname "$0")/service_test_lib.sh"

# One fresh copy per case.
fresh() {
  case_name=$1
  harness_init "$bin"
  log=$H_LOG
}

run() { harness_run 60 "agent_run $(printf '%q ' "$@")"; }

if [ "${2:-}" = delayed ]; then
  fresh "--start-delayed waits five seconds"
  start=$(date +%s%N)
  run --start-delayed
  elapsed=$((($(date +%s%N) - start) / 1000000))
  [ "$(harness_status)" = 0 ] || fail "status $(harness_status)"
  [ $elapsed -ge 5000 ] || fail "ended after $elapsed ms"
  [ $elapsed -lt 15000 ] || fail "took $elapsed ms"

  fresh "--start-paused waits until it is ended"
  harness_run 60 'agent_start --start-paused; sleep 3; ps -o stat= -p $AGENT_PID > "$H_ROOT/ps"; agent_stop 5'
  [ "$(harness_status)" = 143 ] || fail "status $(harness_status), not the end by SIGTERM"
  [ "$(cut -c1 "$H_ROOT/ps")" = S ] || fail "not asleep: $(cat "$H_ROOT/ps")"
  [ -e "$H_LOG" ] && has "First message" && fail "it went on to its first lines"
  finish "service entry (delayed, paused)"
fi

fresh "no mode word"
run
[ "$(harness_status)" = 0 ] || fail "status $(harness_status), not 0"
for folder in logs temp data out; do [ -d "$H_SERVICE/$folder" ] || fail "no $folder folder"; done
grep -qx -- "$rule" "$H_LOG" || fail "no line of 150 dashes"
has "INF  TH:MAIN" && has "First message from Korvel.Agent.NuclixService" || fail "no first message"
has "Log level set to: 4" || fail "no level line"
[ "$(tail -n 1 "$H_LOG")" = "$rule" ] && has "Normal exit. Last message." || fail "no last message at the end"

fresh "service mode without agent.config"
run service-nosvc
[ "$(harness_status)" = 255 ] || fail "status $(harness_status), not 255"
has "ERR  " && grep -q "ERR .*UNABLE TO FIND CONFIGURATION FILE" "$H_LOG" || fail "no refusal"
has "CoreBase" && fail "a core was built"

# The level flag: what the level file holds afterwards, and the level of the same run.
while IFS='|' read -r flag before after level; do
  fresh "level flag '$flag'"
  mkdir -p "$H_SERVICE/logs"
  printf '%s' "$before" > "$H_SERVICE/logs/LogLevel.log"
  run "$flag"
  [ "$(cat "$H_SERVICE/logs/LogLevel.log")" = "$after" ] || fail "level file holds '$(cat "$H_SERVICE/logs/LogLevel.log")'"
  has "Log level set to: $level" || fail "the run's level is not $level"
done <<'CASES'
--log-level=42|6|4|4
--log-level=|6|6|6
--log-level=x|6|6|6
--log-level=7|4|7|7
CASES

fresh "--reset-log empties the log before the first line"
mkdir -p "$H_SERVICE/logs"
echo "an old line" > "$H_LOG"
run --reset-log
has "an old line" && fail "the old line stayed"
[ "$(sed -n 2p "$H_LOG")" = "$rule" ] || fail "the log does not begin with the first message"

fresh "--reset-db without a database"
run --reset-db
[ "$(harness_status)" = 0 ] || fail "status $(harness_status)"
grep -q "ERR \|WRN " "$H_LOG" && fail "something was reported"

fresh "--reset-db removes the database with its log files"
mkdir -p "$H_SERVICE/data"
db="$H_SERVICE/data/Agent.9.25.1.0.sqlite3"
for file in "$db" "$db-wal" "$db-shm" "$H_SERVICE/data/guid.bin"; do echo data > "$file"; done
run --reset-db
for file in "$db" "$db-wal" "$db-shm"; do [ -e "$file" ] && fail "$(basename "$file") is left"; done
[ -e "$H_SERVICE/data/guid.bin" ] || fail "another data file went too"

fresh "the last mode word wins: service"
run tabulo-inventory-mode service-nosvc
[ "$(harness_status)" = 255 ] || fail "status $(harness_status), not the service's 255"
has "UNABLE TO FIND CONFIGURATION FILE" || fail "the service's refusal is not in the service log"
[ -e "$H_USER_LOG" ] && fail "the user folders got a log"

fresh "the last mode word wins: user mode"
run service-nosvc user-mode
[ "$(harness_status)" = 0 ] || fail "status $(harness_status), not 0"
has "First message from Korvel.Agent.NuclixService" "$H_USER_LOG" || fail "no first lines in the user log"
[ -e "$H_LOG" ] && fail "the service log was written"

fresh "unknown arguments are ignored"
run --no-such-flag whatever
[ "$(harness_status)" = 0 ] || fail "status $(harness_status)"

# Only the service mode ends the other agent processes.
while IFS='|' read -r arguments signalled; do
  fresh "other agent processes, arguments '$arguments'"
  cp "$(command -v sleep)" "$H_BIN/Korvel.Agent.Sleeper"
  harness_run 60 "
    \"\$H_BIN/Korvel.Agent.Sleeper\" 60 & sleeper=\$!
    sleep 0.2
    agent_run $arguments
    if kill -0 \$sleeper 2> /dev/null; then echo alive > \"\$H_ROOT/sleeper\"; kill -KILL \$sleeper; fi
    wait \$sleeper 2> /dev/null; echo \$? >> \"\$H_ROOT/sleeper\"" 2> /dev/null
  sleeper=$(tr '\n' ' ' < "$H_ROOT/sleeper")
  if [ "$signalled" = yes ]; then
    [ "$sleeper" = "143 " ] || fail "the other agent process was not ended by SIGTERM ($sleeper)"
  else
    [ "${sleeper%% *}" = alive ] || fail "the other agent process was ended ($sleeper)"
  fi
done <<'CASES'
service-nosvc|yes
|no
tabulo-inventory-mode|no
agent-icon|no
CASES

finish "service entry"
