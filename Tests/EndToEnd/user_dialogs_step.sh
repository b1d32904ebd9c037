# The step "user dialogs" on a service that runs from a whole_run.sh layout (the installed agent on
# the fixture machine), shared by the end-to-end test and scripts/run-agent.sh --with-user. Source it
# after harness.sh, peers.sh and whole_run.sh; the run's plug-ins ($WR_PLUGIN) must hold
# $DIALOGS_PLUGINS: remote support and software delivery, and the asset-inventory and metering ones
# without which the user program ends itself.
#   dialogs_prepare ARTEFACTS    after whole_run_init, before whole_run_start: an Xvfb of the step's own
#                                (-displayfd, -nolisten tcp), the root's folders opened to the account
#                                65534 and the HOME below the root given to it, the service told that
#                                65534 sits at the console (KORVEL_CONSOLE_USER), the dialog dump in that
#                                HOME, and the user program set to run beside the service (WR_USER_PROGRAM)
#   dialogs_step_check [SECONDS]  the consent and the restart question, each dialog waited for at most
#                                SECONDS (60 by default); each failed check is a wr_fail line
#   dialogs_after_stop           once the service and the user program ended: the user program kept a
#                                database of its own (65534 0600) and never named the service's data
#                                folder, whose database stays root's 0600; neither token nor password
#                                in any log, the service's or the user's
#   dialogs_finish               the Xvfb stopped (safe to call twice)
# What the consent checks: a 32027 task pushed with mosquitto_pub, (30, 30000) id 4711 with a session
# token, "UserName" "tech" and "Authorize" "true", brings the remote-connection dialog; its dump line
# holds the English texts; xdotool presses accept at the centre the dump gives; the service takes the
# answer (30, 32018, "1"), the kickstart stub gets the session's password, the stand-in receives the
# result (actionCode "2", applicationCode "30") whose decoded "response" holds "requiresAuthorization"
# "true", "response" "1" and "port" "5900"; the user process starts one "agent-icon" process for
# "HELVIO", whose pid its description file's ".pid" holds. The restart question: a task (8, 8512)
# brings the question; cancel gives the "rescheduled in 1 hour" line and one stored 8512 schedule
# about 3600 s ahead; a second 8512 answered with accept gives "The user responded that the system
# should be restarted" and the error "Can not reboot system"; nothing restarts.
# Screenshots (import -window root), one per dialog kind: $DIALOGS_ARTEFACTS/remote-control-dialog.png
# and restart-question-dialog.png ($DIALOGS_SCREENSHOTS lists those taken).
dialogs_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$dialogs_here/../Support/xvfb.sh"
. "$dialogs_here/../UserProgram/user_program_lib.sh"
. "$dialogs_here/../Consent/consent_dialog_lib.sh"
DIALOGS_PLUGINS="Korvel.Agent.Tabulo.Library.so Korvel.Agent.Meterix.Library.so Korvel.Agent.Helvio.Library.so Korvel.Agent.Delvar.Library.so"
# The session's token (longer than the 8 characters of a password) and the password made from it
# (its first and last four characters).
DIALOGS_TOKEN=Vt5nQ8sEssi0nTk2Lm
DIALOGS_PASSWORD=Vt5nk2Lm
DIALOGS_REQUEST=4711
DIALOGS_SCREENSHOTS=""

dialogs_prepare() {
  DIALOGS_ARTEFACTS=$1
  mkdir -p "$DIALOGS_ARTEFACTS" || return 1
  rm -f "$DIALOGS_ARTEFACTS"/*.png
  xvfb_start || { echo "dialogs_prepare: no Xvfb" >&2; return 1; }
  user_root_open
  export KORVEL_CONSOLE_USER=65534 KORVEL_DIALOG_DUMP=$HOME/dialogs.jsonl NO_AT_BRIDGE=1 WR_USER_PROGRAM=1
  export DIALOGS_ARTEFACTS
}

dialogs_finish() { xvfb_stop; }

# mosquitto_pub of one 32027 task: dialogs_publish PRODUCT ACTION ID NAME PARAMETERS (a JSON object of
# plain texts, sent Base64-encoded as the task format has them).
dialogs_publish() {
  local message
  message=$(/usr/bin/python3 -c 'import base64, json, sys
product, action, task, name, parameters = sys.argv[1:]
encoded = {k: base64.b64encode(v.encode()).decode() for k, v in json.loads(parameters).items()}
print(json.dumps({"type": 32027, "value": int(product), "status": 0, "id": int(task),
                  "data": {"actionCode": int(action), "applicationCode": int(product), "taskName": name,
                           "parameters": encoded, "schedule": {"delay": 0}}}))' "$@") || return 1
  mosquitto_pub -h 127.0.0.1 -p "$MQTT_PORT" -q 1 -t "$WR_TOPIC" -m "$message"
}

dialogs_logged() { agent_log_all | grep -aF -- "$1" > /dev/null; }
dialogs_user_logged() { grep -aqF -- "$1" "$H_USER_LOG" 2> /dev/null; }
dialogs_screenshot() {
  case " $DIALOGS_SCREENSHOTS " in *" $1 "*) ;; *) DIALOGS_SCREENSHOTS="${DIALOGS_SCREENSHOTS:+$DIALOGS_SCREENSHOTS }$1" ;; esac
}

# Presses the widget ID of the next DIALOG the dump shows (after its first SKIP lines) and keeps the
# screenshot PNG; a dialog that does not come within the bound is a failure, its screen kept as well.
dialogs_press() {
  local dialog=$1 id=$2 png=$3 bound=$4 skip=$5
  if consent_click "$KORVEL_DIALOG_DUMP" "$dialog" "$id" "$png" "$bound" "$skip"; then
    dialogs_screenshot "$png"
    return 0
  fi
  dialogs_screenshot "$png"
  wr_fail "no $dialog in the dialog dump within $bound s (the screen: $png)"
  return 1
}

# The line the dump holds for the last DIALOG after its first SKIP lines.
dialogs_dump_line() { tail -n +"$(($2 + 1))" "$KORVEL_DIALOG_DUMP" 2> /dev/null | grep -F "\"dialog\":\"$1\"" | tail -1; }

# The "agent-icon" processes of 65534 (their command lines), and the pid of the one for TYPE as its own
# namespace sees it (the last of the "NSpid" numbers).
dialogs_icons() { ps -u 65534 -o args= | grep -F " agent-icon " | grep -v grep; }
dialogs_icon_pid() {
  local pid
  pid=$(ps -u 65534 -o pid=,args= | grep -F " agent-icon " | grep -F -- "$1-" | grep -v grep | awk '{ print $1 }' | head -1)
  [ -n "$pid" ] && awk '/^NSpid:/ { print $NF }' "/proc/$pid/status" 2> /dev/null
}

dialogs_step_check() {
  local bound=${1:-60} skip results
  wait_until 120 test -s "$H_ROOT/wr-user-started" || { wr_fail "the user program was not started within 120 s"; return; }
  wait_until 60 dialogs_logged "New message in KORVEL_IPC_Q_REGISTER queue, usid=" ||
    { wr_fail "the user program did not register over IPC within 60 s"; return; }
  wait_until 60 wr_subscribed || { wr_fail "the agent did not subscribe over MQTT within 60 s"; return; }
  wait_until 60 dialogs_logged "HELVIO Service application created" ||
    { wr_fail "the remote-support module was not created"; return; }

  # Consent.
  skip=$(consent_dump_lines "$KORVEL_DIALOG_DUMP")
  dialogs_publish 30 30000 "$DIALOGS_REQUEST" "Remote control" \
    "{\"SessionToken\":\"$DIALOGS_TOKEN\",\"UserName\":\"tech\",\"Authorize\":\"true\"}" ||
    wr_fail "mosquitto_pub of the remote-control task failed"
  if dialogs_press RemoteControlDialog 5100 "$DIALOGS_ARTEFACTS/remote-control-dialog.png" "$bound" "$skip"; then
    /usr/bin/python3 - "$(dialogs_dump_line RemoteControlDialog "$skip")" <<'PY' || wr_fail "the remote-connection dialog's dump: $(dialogs_dump_line RemoteControlDialog "$skip")"
import json, sys
line = json.loads(sys.argv[1])
labels = [w.get("label", "") for w in line.get("widgets", [])]
want = ["Remote Control Connection", "There is a request for a remote connection.",
        "Please confirm to allow the remote connection to start.", "Cancel", "Accept"]
missing = [text for text in want if text not in labels]
accept = [w for w in line["widgets"] if w.get("id") == 5100]
if line.get("language") != "en" or missing or not accept or accept[0].get("label") != "Accept":
    print("language %r, missing %r" % (line.get("language"), missing)); sys.exit(1)
PY
    wait_until 30 dialogs_user_logged "The user has accepted the dialog response" ||
      wr_fail "the user program did not take the click as an acceptance"
  fi
  dialogs_result() { /usr/bin/python3 "$dialogs_here/stand_in_log.py" "$STAND_IN_LOG" results 30 | grep -F "\"id\":\"$DIALOGS_REQUEST\""; }
  wait_until "$bound" dialogs_result > /dev/null || wr_fail "no result of task $DIALOGS_REQUEST reached the stand-in within $bound s"
  results=$(dialogs_result)
  /usr/bin/python3 - "$results" "$DIALOGS_PASSWORD" <<'PY' || WR_FAILURES=$((WR_FAILURES + 1))
import base64, json, sys
lines = [json.loads(line) for line in sys.argv[1].splitlines() if line.strip()]
done = [line for line in lines if line.get("status") == "2"]
if not done:
    print("FAIL: no result of status 2 for the remote-control task: %r" % lines); sys.exit(1)
session = json.loads(base64.b64decode(done[0]["response"]))
want = {"requiresAuthorization": "true", "response": "1", "port": "5900", "password": sys.argv[2]}
wrong = {key: session.get(key) for key in want if session.get(key) != want[key]}
if wrong:
    print("FAIL: the session the stand-in received differs in %r" % sorted(wrong)); sys.exit(1)
PY
  # The service took the answer (30, 32018) from the session it asked.
  for refused in "IPC message refused" "Authorization response refused"; do
    dialogs_logged "$refused" && wr_fail "the service logged \"$refused\""
  done
  dialogs_password_set() { machine_calls kickstart | grep -x -- ".*-setvncpw -vncpw $DIALOGS_PASSWORD" > /dev/null; }
  wait_until 30 dialogs_password_set || wr_fail "the kickstart stub did not get the session's password"
  dialogs_icon_started() { [ -n "$(dialogs_icon_pid HELVIO)" ]; }
  if wait_until 60 dialogs_icon_started; then
    local pid_file file icon
    icon=$(dialogs_icon_pid HELVIO)
    [ "$(dialogs_icons | grep -cF "HELVIO-")" = 1 ] || wr_fail "agent-icon processes for HELVIO: $(dialogs_icons)"
    file=$(dialogs_icons | grep -F "HELVIO-" | sed -n "s/.*--file=\(.*\) --port=.*/\1/p" | head -1)
    pid_file=$file.pid
    pid_holds() { [ "$(cat "$pid_file" 2> /dev/null)" = "$icon" ]; }
    wait_until 30 pid_holds || wr_fail "the description's .pid holds \"$(cat "$pid_file" 2>&1)\", not the icon process $icon"
  else
    wr_fail "no agent-icon process for HELVIO within 60 s: $(dialogs_icons)"
  fi

  # The restart question: cancel, then accept.
  local question=8512 before ahead
  skip=$(consent_dump_lines "$KORVEL_DIALOG_DUMP")
  dialogs_publish 8 "$question" 4712 "Restart question" '{}' || wr_fail "mosquitto_pub of the restart question failed"
  if dialogs_press QuestionDialog 5101 "$DIALOGS_ARTEFACTS/restart-question-dialog.png" "$bound" "$skip"; then
    wait_until 30 dialogs_logged "The user responded that the system should not be restarted; the restart message will be rescheduled in 1 hour." ||
      wr_fail "cancel did not give the \"rescheduled in 1 hour\" line"
    dialogs_one_stored() { [ "$(wr_sql "SELECT COUNT(*) FROM ACTION_SYSTEM_SCHEDULES WHERE action_code = $question")" = 1 ]; }
    wait_until 10 dialogs_one_stored ||
      wr_fail "stored 8512 schedules: $(wr_sql "SELECT COUNT(*) FROM ACTION_SYSTEM_SCHEDULES WHERE action_code = $question")"
    ahead=$(wr_sql "SELECT next_execution - CAST(strftime('%s', 'now') AS INTEGER) FROM ACTION_SYSTEM_SCHEDULES WHERE action_code = $question")
    [ -n "$ahead" ] && [ "$ahead" -ge 3540 ] 2> /dev/null && [ "$ahead" -le 3600 ] ||
      wr_fail "the stored 8512 schedule runs $ahead s ahead, not about 3600"
  fi
  skip=$(consent_dump_lines "$KORVEL_DIALOG_DUMP")
  before=$(agent_log_all | grep -ac "Can not reboot system")
  dialogs_publish 8 "$question" 4713 "Restart question" '{}' || wr_fail "mosquitto_pub of the restart question failed"
  if dialogs_press QuestionDialog 5100 "$DIALOGS_ARTEFACTS/restart-question-dialog.png" "$bound" "$skip"; then
    answered() { [ "$(agent_log_all | grep -a " ERR " | grep -acF "Can not reboot system")" -gt "$before" ]; }
    wait_until 30 answered || wr_fail "accept gave no error \"Can not reboot system\""
    dialogs_logged "The user responded that the system should be restarted" ||
      wr_fail "accept did not give \"The user responded that the system should be restarted\""
  fi
  # Nothing restarted: the service still runs, and no tool of the machine was asked to.
  kill -0 "$WR_NAMESPACE_PID" 2> /dev/null || wr_fail "the service's namespace ended"
  [ -z "$(machine_calls shutdown; machine_calls reboot)" ] || wr_fail "a restart was asked of the machine"
}

dialogs_after_stop() {
  local user_data="$HOME/Korvel/Korvel AGENT 9/data/Agent.9.25.1.0.sqlite3"
  [ "$(stat -c '%u %a' "$user_data" 2>&1)" = "65534 600" ] || wr_fail "the user database: $(stat -c '%u %a' "$user_data" 2>&1)"
  [ "$(sqlite3 "$user_data" "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'" 2>&1)" -gt 0 ] 2> /dev/null ||
    wr_fail "no tables in the user database"
  [ "$(stat -c '%u %a' "$WR_DB" 2>&1)" = "0 600" ] || wr_fail "the service database: $(stat -c '%u %a' "$WR_DB" 2>&1)"
  ! dialogs_user_logged "$WR_DATA" || wr_fail "the user program named the service's data folder"
  /usr/bin/python3 "$dialogs_here/log_secrets.py" "$H_ROOT" "$DIALOGS_TOKEN" "$DIALOGS_PASSWORD" ||
    WR_FAILURES=$((WR_FAILURES + 1))
}
