# The step "software delivery" on a service that runs from a whole_run.sh layout: source it (after
# harness.sh, peers.sh and whole_run.sh) and call its functions from the run's own script, so a run
# that does more takes the step in the same service run.
#   delivery_scenario BASE OUT   writes OUT: the scenario BASE (whole_run.json, or one of the same
#                                nodes) with the pieces of software_delivery.json (the profile's
#                                "delvar" section, the 8000 answers, packages 17 and 18); start the
#                                stand-in on OUT, and lay out Korvel.Agent.Delvar.Library.so beside
#                                the service ($DELIVERY_PLUGIN, for WR_PLUGIN)
#   delivery_step_check [SECONDS]  waits (at most SECONDS, 180 by default) until execution 501 was
#                                run, reported and cleaned up, then checks what the stand-in, the
#                                log, the folders and the database show of executions 501 and 502;
#                                each failed check is a wr_fail line
# What it checks: execution 501 (project 77, package 17 "hello.sh", its SHA-256 in the HEAD record)
# is reported "2", "4", "5", "6" in that order, every value a string, the "6" message holding the
# script's output of its "command" "one two"; the incremental inventory is asked for and the asset-
# inventory module answers with one of its throttle's lines; the clean-up of a completed execution
# (0 days to keep, 8509 at once) removes "delivery/Executions/501", the same-size "temp/Downloads/
# Package/hello.sh" and the DELVAR_CLEANUP and DELVAR_EXECUTION rows of 501; "delivery" and
# "delivery/Executions" are root 0711, "temp" and "temp/Downloads/Package" root 0700. Execution
# 502's package 18 comes with the record's size and other bytes: the provider deletes it
# ("Downloaded file digest mismatch: ..."), it is reported "2", "3" as a failed download (attempt 1
# of 5), never "5", and nothing of it lands in its execution folder.
delivery_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DELIVERY_PIECES=$delivery_here/../Peers/scenarios/software_delivery.json
DELIVERY_FILES=$delivery_here/../Peers/scenarios/files/delivery
DELIVERY_PLUGIN=Korvel.Agent.Delvar.Library.so
export DELIVERY_PIECES DELIVERY_PLUGIN

delivery_scenario() { /usr/bin/python3 "$delivery_here/delivery_check.py" scenario "$1" "$DELIVERY_PIECES" "$2"; }

delivery_check() { /usr/bin/python3 "$delivery_here/delivery_check.py" "$1" "$STAND_IN_LOG" "${@:2}"; }

# The whole run's agent with the software-delivery plug-in, on the whole run's scenario with the
# pieces of $DELIVERY_PIECES, laid out below a scratch folder of the test's own root; the service
# logs at level 5 (the clean-up's own lines are debug lines). Ends the test when a step fails; the
# scratch folder and the peers go at its exit. Usage: delivery_run_init BIN_FOLDER NAME
delivery_run_init() {
  delivery_scratch=$(mktemp -d "${KORVEL_ROOT:-${TMPDIR:-/tmp}}/$2-XXXXXX")
  trap 'rm -rf "$delivery_scratch"' EXIT
  delivery_scenario "$WR_SCENARIO_DEFAULT" "$delivery_scratch/scenario.json" || { echo "FAIL: no scenario"; exit 1; }
  WR_PLUGIN="$WR_PLUGIN $DELIVERY_PLUGIN"
  whole_run_init "$1" "$delivery_scratch/scenario.json" || { echo "FAIL: the peers did not start"; exit 1; }
  trap 'rm -rf "$delivery_scratch"; wr_finish' EXIT
  mkdir -p "$H_SERVICE/logs"
  printf '5\n' > "$H_SERVICE/logs/LogLevel.log"
}

# The line number of the first service-log line holding TEXT after line AFTER (0: from the start),
# nothing when there is none.
delivery_log_line() {
  agent_log_all | grep -anF -- "$1" | awk -F: -v after="${2:-0}" '$1 > after { print $1; exit }'
}

delivery_501_done() {
  [ "$(delivery_check statuses 501)" = "2 4 5 6" ] && [ ! -e "$H_SERVICE/delivery/Executions/501" ] &&
    [ "$(wr_sql "SELECT COUNT(*) FROM DELVAR_EXECUTION WHERE id = 501" 2> /dev/null)" = 0 ] &&
    [ "$(wr_sql "SELECT COUNT(*) FROM DELVAR_CLEANUP WHERE id = 501" 2> /dev/null)" = 0 ] &&
    [ -n "$(delivery_log_line "Files deleted succesfully, deleting cleanup: 501 from DB")" ]
}

delivery_step_check() {
  local bound=${1:-180} digest statuses line ran started inventory message strings temp executions folder
  temp=$H_SERVICE/temp
  executions=$H_SERVICE/delivery/Executions
  # The fixture and the record the scenario serves for it must agree, or the run checks nothing.
  digest=$(sha256sum "$DELIVERY_FILES/hello.sh" | cut -d' ' -f1)
  grep -qF "sha256=$digest" "$DELIVERY_PIECES" || wr_fail "the scenario's record of hello.sh does not name its SHA-256"

  if ! wait_until "$bound" delivery_501_done; then
    wr_fail "execution 501 was not run, reported and cleaned up within $bound s (statuses: $(delivery_check statuses 501))"
  fi
  # The exchange: the first 8000 post carries the module's empty state.
  message=$(delivery_check posts 8000 | head -1)
  [ -n "$message" ] || wr_fail "no 8000 exchange reached the stand-in"
  /usr/bin/python3 -c 'import json, sys
post = json.loads(sys.argv[1])
sys.exit(0 if str(post["applicationCode"]) == "8" and post["message"] == {"cancelations": None, "executions": None} else 1)' \
    "${message:-{\}}" || wr_fail "the first 8000 post is not {\"cancelations\":null,\"executions\":null} of product 8: $message"
  for target in 17 18; do
    for method in HEAD GET; do
      grep -q "\"method\": \"$method\", \"target\": \"/node2/CommunicationNodeV2/Package/$target\"" "$STAND_IN_LOG" ||
        wr_fail "no $method of package $target"
    done
  done

  # Execution 501: reported in order, every value a string, the output in the "6" message.
  statuses=$(delivery_check statuses 501)
  [ "$statuses" = "2 4 5 6" ] || wr_fail "execution 501 was reported \"$statuses\", not \"2 4 5 6\""
  strings=$(delivery_check strings 501)
  [ -z "$strings" ] || wr_fail "values of 501's reports that are not strings: $strings"
  delivery_check message 501 6 | grep -qF "hello one two" || wr_fail "the \"6\" report of 501 does not carry the output of \"one two\": $(delivery_check message 501 6)"

  # The run asks for an incremental inventory, and the asset-inventory module takes it. The module
  # logs "triggering" after it has handed the request on, so the throttle's line may come first: it
  # is looked for after the start of 501's run.
  ran=$(delivery_log_line "Package executed successfully, triggering incremental inventory")
  started=$(delivery_log_line "About to execute project with execution id 501")
  if [ -z "$ran" ]; then
    wr_fail "no \"Package executed successfully, triggering incremental inventory\""
  else
    inventory=$(delivery_log_line "TABULO incremental inventory execution will be in" "$started")
    [ -n "$inventory" ] || inventory=$(delivery_log_line "executing TABULO incremental inventory." "$started")
    [ -n "$inventory" ] || wr_fail "the asset-inventory module did not answer the incremental inventory"
  fi

  # The clean-up of the completed execution: at once, not days later.
  line=$(delivery_log_line "Files deleted succesfully, deleting cleanup: 501 from DB")
  [ -n "$line" ] && [ -n "$ran" ] && [ "$line" -gt "$started" ] ||
    wr_fail "the clean-up of 501 did not follow its run"
  [ ! -e "$executions/501" ] || wr_fail "Executions/501 is still there"
  [ ! -e "$temp/Downloads/Package/hello.sh" ] || wr_fail "Downloads/Package/hello.sh is still there"
  [ "$(wr_sql "SELECT COUNT(*) FROM DELVAR_CLEANUP WHERE id = 501")" = 0 ] || wr_fail "a DELVAR_CLEANUP row of 501 is left"
  [ "$(wr_sql "SELECT COUNT(*) FROM DELVAR_EXECUTION WHERE id = 501")" = 0 ] || wr_fail "a DELVAR_EXECUTION row of 501 is left"
  for folder in "$H_SERVICE/delivery" "$executions"; do
    [ "$(stat -c '%a %u' "$folder" 2> /dev/null)" = "711 0" ] ||
      wr_fail "$folder is $(stat -c '%a %u' "$folder" 2>&1), not root 0711"
  done
  [ "$(stat -c '%a %u' "$temp" 2> /dev/null)" = "700 0" ] || wr_fail "temp is $(stat -c '%a %u' "$temp" 2>&1), not root 0700"
  [ "$(stat -c '%a %u' "$temp/Downloads/Package" 2> /dev/null)" = "700 0" ] ||
    wr_fail "Downloads/Package is $(stat -c '%a %u' "$temp/Downloads/Package" 2>&1), not root 0700"

  # Execution 502: the bytes do not match the record: deleted, reported as a failed download, never run.
  statuses=$(delivery_check statuses 502)
  case " $statuses " in *" 5 "*) wr_fail "the package of 502 was run (statuses \"$statuses\")" ;; esac
  [ "${statuses%% *}" = 2 ] && case " $statuses " in *" 3 "*) true ;; *) false ;; esac ||
    wr_fail "execution 502 was reported \"$statuses\", not \"2\" and then the failed download \"3\""
  agent_log_all | grep -aqF "Downloaded file digest mismatch: SHA-256 reported by server 800b68c11e8c80027246208bd291a8ca4fe3933f81b9b4d9c2755b9f39e748bf and SHA-256 downloaded $(sha256sum "$DELIVERY_FILES/second.sh" | cut -d' ' -f1)" ||
    wr_fail "no digest mismatch line for the package of 502"
  agent_log_all | grep -aqF "Failed to download package second.sh on attempt 1/5, it will be rescheduled" ||
    wr_fail "the failed download of 502 was not counted as attempt 1 of 5"
  [ ! -e "$temp/Downloads/Package/second.sh" ] || wr_fail "the package of 502 was kept in Downloads/Package"
  [ -z "$(ls -A "$executions/502" 2> /dev/null)" ] || wr_fail "the execution folder of 502 holds $(ls -A "$executions/502")"
}
