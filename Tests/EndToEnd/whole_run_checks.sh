# The checks of a whole run (whole_run.sh), shared by the steps that run it: source it after
# whole_run.sh. They count failures with wr_fail.
#   wr_start_first_run           starts the service of a laid-out run, publishes the pending-task
#                                notification once it registered and waits for the main road's end
#                                (wr_wait_main_road); keeps WR_PLAIN_MD5 and WR_PUBLISHED for the checks
#   wr_end_first_run             stops the service, prints the milestones and runs wr_check_first_run
#   wr_wait_main_road            waits (at most 150 s) until the run's main road has ended: with MQTT
#                                the harvest's result posted and the queue and outbox empty, without
#                                it the stored schedules loaded and the core's pending tasks asked for
#   wr_check_first_run MD5 PUBLISHED   once the service stopped: the stand-in's request log in
#                                dependency order (PUBLISHED: the time of the pending-task
#                                notification), the file-list document, the broker's log and the end
#                                state (MD5: the md5sum of the plain "agent.config" the run began with)
#   wr_mode_of FILE              the file's mode in octal
wr_checks_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wr_mode_of() { stat -c %a "$1" 2> /dev/null; }
wr_skipped() { echo "left out (E2E_MQTT=0): $*"; }

wr_start_first_run() {
  WR_PLAIN_MD5=$(md5sum "$H_ROOT/agent.config.plain" | cut -c1-32)
  whole_run_start 240 || { echo "FAIL: the service did not start"; exit 1; }
  WR_PUBLISHED=$(date +%s.%N)
  if whole_run_publish_when_registered; then
    WR_PUBLISHED=$(date +%s.%N)
  else
    wr_fail "the agent did not register"
  fi
  wr_wait_main_road
}

wr_end_first_run() {
  whole_run_stop
  echo "--- milestones"
  /usr/bin/python3 "$wr_checks_here/whole_run_check.py" milestones "$H_ROOT"
  wr_check_first_run "$WR_PLAIN_MD5" "$WR_PUBLISHED"
}

wr_wait_main_road() {
  local here=$wr_checks_here deadline
  # The run's main road ends with the harvest's result posted and the queue and outbox empty; without
  # MQTT it ends with the stored schedules loaded and the core's pending tasks asked for.
  deadline=$((SECONDS + 150))
  if [ "$E2E_MQTT" = 1 ]; then
    until /usr/bin/python3 "$here/whole_run_check.py" milestones "$H_ROOT" | grep "outbox and OUTPUT_MQ empty" > /dev/null; do
      [ $SECONDS -ge $deadline ] && { wr_fail "the main road did not end within 150 s"; break; }
      sleep 0.2
    done
  else
    until grep -aq "LoadSchedulesInScheduler" "$H_LOG" 2> /dev/null &&
          grep -q '"actionCode\\":\\"1\\",\\"applicationCode\\":\\"0\\"' "$STAND_IN_LOG"; do
      [ $SECONDS -ge $deadline ] && { wr_fail "no start sequence end and core pending-task query within 150 s"; break; }
      sleep 0.2
    done
    sleep 3
  fi
}

wr_check_first_run() {
  local here=$wr_checks_here plain_md5=$1 published=$2
  local adapters order status upload payload kdf entries listed want config decrypted first_url
  local file name value plan
  # The stand-in's request log, in dependency order.
  hwhash=$(wr_sql "select value from SYSTEM_INFORMATION where name='HwHash'")
  adapters=$(ls /sys/class/net | grep -cvx lo)
  order=$(/usr/bin/python3 "$here/whole_run_check.py" order "$H_ROOT" "$hwhash" "$adapters" "$published" "$E2E_MQTT")
  status=$?
  echo "$order" | grep "^FAIL" | sed 's/^FAIL: /FAIL: request log: /'
  [ $status = 0 ] || WR_FAILURES=$((WR_FAILURES + 1))
  if [ "$E2E_MQTT" = 1 ]; then
    # The file-list document: decrypts with the test material, unzips to one JSON entry that lists
    # the fixture's ".txt" files (and no other file of the root).
    upload=$(echo "$order" | grep "^upload " | head -1)
    payload=$(echo "$upload" | cut -d' ' -f2)
    if [ -n "$payload" ] && [ -f "$payload" ]; then
      kdf=$(harness_cipher_kdf)
      if openssl enc -d -aes-256-cbc -K "${kdf:0:64}" -iv "${kdf:64:32}" -in "$payload" -out "$H_ROOT/document.zip"; then
        entries=$(unzip -Z1 "$H_ROOT/document.zip" 2> /dev/null)
        [ "$(echo "$entries" | wc -l)" = 1 ] || wr_fail "the document zip holds: $entries"
        unzip -p "$H_ROOT/document.zip" > "$H_ROOT/document.json"
        /usr/bin/python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$H_ROOT/document.json" ||
          wr_fail "the document is not JSON"
        # Each entry names its folder, and the file by name and upper-case extension.
        listed=$(/usr/bin/python3 -c 'import json, sys
for folder in json.load(open(sys.argv[1]))["paths"]:
    for f in folder["files"]:
        print("%s/%s.%s" % (folder["pathName"], f["filename"], f["extension"].lower()))' "$H_ROOT/document.json" | sort)
        # (An installed agent's folder holds "version.txt" too.)
        want=$(printf '%s\n' "$H_ROOT/Users/tester/Documents/list.txt" "$H_ROOT/Users/tester/Documents/notes/meeting.txt" \
          ${INSTALL_FOLDER:+"$INSTALL_FOLDER/version.txt"} | sort)
        [ "$listed" = "$want" ] || wr_fail "the document lists [$listed], the root's .txt files are [$want]"
      else
        wr_fail "openssl cannot decrypt the uploaded document"
      fi
    else
      wr_fail "no payload of the document upload was kept"
    fi
    # mosquitto's log: the GUID as client id, subscribed to the enrollment answer's topic.
    grep -aq "New client connected from 127.0.0.1:[0-9]* as $WR_GUID" "$MQTT_LOG" ||
      wr_fail "mosquitto shows no client $WR_GUID"
    wr_subscribed || wr_fail "mosquitto shows no subscription of $WR_GUID to $WR_TOPIC"
  else
    wr_skipped "enrollment request; pending-task request after the notification; task 77 statuses 7 then 2;" \
            "the document upload (name, openssl, unzip, the .txt files); mosquitto's client and subscription"
  fi

  # The end state.
  config=$H_BIN/agent.config
  head -c 5 "$config" | grep -q "<" && wr_fail "agent.config is still plain XML"
  [ "$(wr_mode_of "$config")" = 600 ] || wr_fail "agent.config mode $(wr_mode_of "$config")"
  [ -f "$config.bak" ] || wr_fail "no backup beside agent.config"
  decrypted=$(harness_decrypt_padded "$config")
  first_url=$(echo "$decrypted" | grep -o "<url>[^<]*</url>" | head -1)
  [ "$first_url" = "<url>$WR_NODE2</url>" ] || wr_fail "agent.config names first: $first_url"
  [ "$(wr_sql "select value from CONFIGURATION_MANAGER where name='FILE_CONFIGURATION_HASH'")" = "$(md5sum "$config" | cut -c1-32)" ] ||
    wr_fail "the stored hash is not the md5sum of agent.config"
  [ "$plain_md5" != "$(md5sum "$config" | cut -c1-32)" ] || wr_fail "agent.config did not change"
  for file in guid:$WR_GUID token:$WR_TOKEN; do
    name=${file%%:*}.bin value=${file#*:}
    [ "$(wr_mode_of "$WR_DATA/$name")" = 600 ] || wr_fail "$name mode $(wr_mode_of "$WR_DATA/$name")"
    [ "$(cat "$WR_DATA/$name" 2> /dev/null)" = "$value" ] || wr_fail "$name holds $(cat "$WR_DATA/$name" 2> /dev/null)"
    [ "$(tr -cd '\n' < "$WR_DATA/$name" | wc -c)" = 0 ] || wr_fail "$name holds a line feed"
  done
  agent_log_all | grep -aF "$WR_TOKEN" > /dev/null && wr_fail "the log holds the token"
  plan=$(wr_sql "select name from DATA where name like 'Agent_ACTIONCODE_%' order by name" | tr '\n' ' ')
  [ "$(echo "$plan" | wc -w)" = 12 ] || wr_fail "the plan's keys: $plan"
  [ "$(wr_sql "select value from DATA where name='OPERATING_SYSTEM_TYPE'")" = Workstation ] || wr_fail "OPERATING_SYSTEM_TYPE"
  [ "$(wr_sql "select count(*) from OUTPUT_MQ")" = 0 ] || wr_fail "OUTPUT_MQ holds $(wr_sql "select count(*) from OUTPUT_MQ") rows"
  [ -z "$(ls -A "$WR_OUT" 2> /dev/null)" ] || wr_fail "the out folder holds: $(ls -A "$WR_OUT")"
  if [ "$E2E_MQTT" = 1 ]; then
    [ "$(wr_sql "select id_state_harverting from FILREX2_CURRENT_STATUS where id=1")" = 2 ] ||
      wr_fail "the harvest state is not 2 (DONE)"
    [ -n "$(wr_sql "select value from TABULO_DATA where name='filrex_last_inventory'")" ] ||
      wr_fail "filrex_last_inventory is not set"
  else
    wr_skipped "harvest state 2 in FILREX2_CURRENT_STATUS; filrex_last_inventory in TABULO_DATA"
  fi
  [ "$(wr_sql 'pragma integrity_check')" = ok ] || wr_fail "integrity_check"
  # The power-management plug-in loads as its shell.
  grep -aq "Module created: 31" "$H_LOG" || wr_fail "the power-management module was not created"
  grep -aq "Module VOLTARO Disable on MAC" "$H_LOG" || wr_fail "no \"Module VOLTARO Disable on MAC\" in the log"
}
