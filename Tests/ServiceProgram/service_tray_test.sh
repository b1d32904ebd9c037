#!/usr/bin/env bash
# The tray-icon mode of the service program, seen from outside: its pid file, its idle wait and its
# ends, each run in a copy of the bin folder under a root of its own, inside a PID namespace.
# Usage: service_tray_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
. "$(dirname "$0")/../EndToEnd/harness.sh"
. "$(dirname "$0")/service_test_lib.sh"
description='22 serialization::archive 18 0 0 1 5 Agent 8 icon.png 0  16 Korvel Agent 9.2'

fresh() {
  case_name=$1
  harness_init "$bin"
  log=$H_LOG
  # The shared temporary folder of the per-user program, inside this root.
  shared=$H_ROOT/tmp
  mkdir -p "$shared"
}

# A running tray process: pid file, idle, ended by SIGTERM at once. Also for a description path
# that is not ASCII: it reaches the mode unchanged.
while IFS='|' read -r name port; do
  fresh "running with the description $name"
  file=$shared/$name
  printf '%s\n' "$description" > "$file"
  harness_run 60 "agent_start agent-icon --file=$(printf %q "$file") $port
    for i in \$(seq 100); do [ -s $(printf %q "$file").pid ] && break; sleep 0.1; done
    sleep 5
    ps -o stat=,time= -p \$AGENT_PID > \"\$H_ROOT/ps\"
    echo \$AGENT_PID > \"\$H_ROOT/pid\"
    agent_stop 2"
  [ "$(harness_status)" = 143 ] || fail "status $(harness_status), not the end by SIGTERM (143)"
  [ -f "$file.pid" ] || fail "no pid file"
  [ "$(od -An -c "$file.pid" | tr -d ' \n')" = "$(tr -d '\n' < "$H_ROOT/pid")" ] ||
    fail "the pid file holds '$(od -An -c "$file.pid")', not the bare pid $(cat "$H_ROOT/pid")"
  read -r stat time < "$H_ROOT/ps"
  [ "${stat:0:1}" = S ] && [ "$time" = 00:00:00 ] || fail "not idle after 5 s: '$stat' '$time'"
  if [ -z "$port" ]; then
    has "ERR .*Can't parse the requested port, using default value" || fail "no ERR about the port"
  else
    has "Can't parse the requested port" && fail "the port was refused"
  fi
done <<'CASES'
tray-description.txt|--port=8080
tray-ünïcødé описание.txt|--port=8080
no-port.txt|
two-ports.txt|--port=1 --port=8080
CASES

# Runs that end by themselves.
while IFS='|' read -r name arguments content status message pidfile; do
  fresh "$name"
  file=$shared/description
  [ "$content" = none ] || printf '%b' "$content" > "$file"
  eval "set -- ${arguments//@FILE@/$(printf %q "$file")}"
  harness_run 30 "agent_run agent-icon $(printf '%q ' "$@")"
  [ "$(harness_status)" = "$status" ] || fail "status $(harness_status), not $status"
  has "ERR .*$message" || fail "no ERR '$message'"
  if [ "$pidfile" = yes ]; then [ -f "$file.pid" ] || fail "no pid file"; else [ -e "$file.pid" ] && fail "a pid file"; fi
done <<CASES
no description file named|--port=8080|none|0|Can't parse the file, Tray Icon could not be launched|no
a port that is not a number|--file=@FILE@ --port=abc|$description|255|stoul|no
a port beyond the type|--file=@FILE@ --port=99999999999999999999999|$description|255|stoul|no
a description that is not an archive|--file=@FILE@ --port=8080|not an archive at all|255|.|yes
a description cut short|--file=@FILE@ --port=8080|22 serialization::archive 18 0 0 1 5 Ag|255|.|yes
a description declaring a huge text|--file=@FILE@ --port=8080|22 serialization::archive 18 0 0 1 99999999999 Agent|255|.|yes
a missing description|--file=@FILE@ --port=8080|none|255|.|yes
CASES

# The pid file sits in a folder other users write to: a planted link is not followed.
fresh "a planted link at the pid file's name"
file=$shared/description
printf '%s\n' "$description" > "$file"
echo "precious" > "$H_ROOT/target"
ln -s "$H_ROOT/target" "$file.pid"
harness_run 30 "agent_start agent-icon --file=$(printf %q "$file") --port=8080; sleep 1; agent_stop 2"
[ "$(cat "$H_ROOT/target")" = precious ] || fail "the link's target was changed"
[ -L "$file.pid" ] || fail "the link was replaced"

finish "service tray icon"
