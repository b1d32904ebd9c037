#!/usr/bin/env bash
# End-to-end "installed run", on the fixture machine (machine.sh): the installer's command-line
# install lays out the agent folder below the root, and the service started from there runs the
# whole run (whole_run.sh) against the stand-in and mosquitto. Steps:
#   installer            the script's argv record, the installed folder (the deliverables only, all
#                        root's and writable by no one else), "agent.config" naming the URL
#                        XML-escaped, the cipher material at its product path, "version.txt", the
#                        installer's log
#   whole run            the whole run's checks on the service run from the installed folder
#   software delivery    on the same service run: execution 501 downloaded, verified, run, reported
#                        and cleaned up, 502's package with other bytes deleted and never run
#                        (software_delivery_step.sh)
#   inventory document   the asset-inventory document the start's first inventory uploaded: decrypted
#                        with openssl, unzipped, read with python3 and compared with the machine (its
#                        SMBIOS sections with dmidecode's reading of the dump its memory image holds)
# Every step also asserts that no stub of the machine met an argument list it does not know.
# With E2E_MQTT=0 the whole run's MQTT checks are left out as there.
# Usage: installed_run_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/peers.sh"
. "$here/whole_run.sh"
. "$here/whole_run_checks.sh"
. "$here/software_delivery_step.sh"
E2E_MQTT=${E2E_MQTT:-1}
WR_PLUGIN="Korvel.Agent.Tabulo.Library.so Korvel.Agent.Voltaro.Library.so Korvel.Agent.Delvar.Library.so"
# The URL the install is given: every character a shell would act on, and nothing listens there
# (the agent moves on to the bundle's nodes).
install_url="http://127.0.0.1:9/x y'z;a\$b&c"
WR_MACHINE=1 WR_INSTALL=1 WR_INSTALL_URL=$install_url
host=$(cat "$here/../Fixtures/tools/scutil/ComputerName.txt")
printers=(Office_Laser Front_Desk)

step() { echo "== step $1"; STEP=$1; }
misses_seen=0
misses_checked() {
  local lines
  lines=$(machine_misses | wc -l)
  [ "$lines" -gt "$misses_seen" ] &&
    wr_fail "step $STEP: the machine's stubs met unknown calls: $(machine_misses | tail -n +$((misses_seen + 1)) | sort | uniq -c)"
  misses_seen=$lines
}

scratch=$(mktemp -d "${KORVEL_ROOT:-${TMPDIR:-/tmp}}/delivery-XXXXXX")
finish() { rm -rf "$scratch"; wr_finish; }
trap 'rm -rf "$scratch"' EXIT
delivery_scenario "$WR_SCENARIO_DEFAULT" "$scratch/scenario.json" || { echo "FAIL: no scenario"; exit 1; }

step installer
whole_run_init "$bin" "$scratch/scenario.json" || { echo "FAIL: step installer: the installed agent could not be laid out (above)"; exit 1; }
trap finish EXIT
cmp -s "$H_ROOT/installer-argv" <(printf '%s\0' -- "AGENT_SERVER_ADDRESS=$install_url" AGENT_PROFILE_ID=7) ||
  wr_fail "the install script's arguments: $(tr '\0' '|' < "$H_ROOT/installer-argv")"
[ "$H_BIN" = "$H_ROOT/opt/local/korvel" ] || wr_fail "the programs run from $H_BIN"
want=$(printf '%s\n' Korvel.Agent.NuclixService Korvel.Agent.NuclixService.User libKorvel.Agent.Common.so $WR_PLUGIN \
  UninstallAgent.sh agent.config resources version.txt | sort)
[ "$(ls "$INSTALL_FOLDER" | sort)" = "$want" ] || wr_fail "the installed folder holds: $(ls "$INSTALL_FOLDER" | tr '\n' ' ')"
[ -d "$INSTALL_FOLDER/resources/fonts" ] || wr_fail "no resources/fonts/ in the installed folder"
loose=$(find "$H_ROOT/opt" \( ! -user 0 -o -perm /022 \) -printf '%p %u %m\n')
[ -z "$loose" ] || wr_fail "installed files not root's alone: $loose"
/usr/bin/python3 - "$H_ROOT/agent.config.plain" "$install_url" "$WR_NODE1" "$WR_NODE2" <<'PY' || wr_fail "agent.config: $(cat "$H_ROOT/agent.config.plain")"
import sys
import xml.etree.ElementTree as tree
from xml.sax.saxutils import escape
path, url, node1, node2 = sys.argv[1:]
root = tree.parse(path).getroot()
urls = [u.text for u in root.iter("url")]
assert urls == [url, node1, node2], urls
assert root.find("profile").get("id") == "7", root.find("profile").attrib
assert "<url>%s</url>" % escape(url, {"'": "&apos;", '"': "&quot;"}) in open(path).read()
PY
key=$H_ROOT/etc/Korvel/agent-cipher.key
[ "$(stat -c '%a %u' "$key" 2> /dev/null)" = "600 0" ] || wr_fail "cipher material: $(stat -c '%a %u' "$key" 2>&1)"
cmp -s "$key" "$here/../Fixtures/cipher/test-material.bin" || wr_fail "the installed cipher material is not the test material"
[ -z "${KORVEL_CIPHER_MATERIAL:-}" ] || wr_fail "KORVEL_CIPHER_MATERIAL is still set"
[ "$(cat "$INSTALL_FOLDER/version.txt"; echo .)" = "9.25.2.2." ] || wr_fail "version.txt: $(cat "$INSTALL_FOLDER/version.txt")"
grep -q "^Command execution result: Installing the agent 9.25.2.2 into $INSTALL_FOLDER" "$INSTALL_LOG" ||
  wr_fail "the installer's log: $(cat "$INSTALL_LOG")"
misses_checked

step "whole run"
# The delivery clean-up's own lines are debug lines.
mkdir -p "$H_SERVICE/logs"
printf '5\n' > "$H_SERVICE/logs/LogLevel.log"
wr_start_first_run
misses_checked

step "software delivery"
delivery_step_check 180
misses_checked

step "whole run"
wr_end_first_run
misses_checked

step "inventory document"
upload=$(/usr/bin/python3 "$here/whole_run_check.py" uploads "$H_ROOT" | awk '$2 ~ /\.jsontabulo-/' | head -1)
name=$(echo "$upload" | cut -d' ' -f2)
payload=$(echo "$upload" | cut -d' ' -f5)
if [[ $name =~ ^$host\.jsontabulo-[0-9]+\.jsontabulo$ ]] && [ -f "$payload" ]; then
  kdf=$(harness_cipher_kdf)
  if openssl enc -d -aes-256-cbc -K "${kdf:0:64}" -iv "${kdf:64:32}" -in "$payload" -out "$H_ROOT/inventory.zip"; then
    entries=$(unzip -Z1 "$H_ROOT/inventory.zip" 2> /dev/null)
    [ "$entries" = "$host.jsontabulo" ] || wr_fail "the inventory zip holds: $entries"
    unzip -p "$H_ROOT/inventory.zip" "$host.jsontabulo" > "$H_ROOT/inventory.json"
    /usr/bin/python3 "$here/inventory_document_check.py" "$H_ROOT/inventory.json" "$MACHINE_DUMP" \
      "$(cat "$WR_DATA/guid.bin")" 7 "${printers[@]}" || WR_FAILURES=$((WR_FAILURES + 1))
    reference=$WR_DATA/$host.jsontabulo
    [ "$(stat -c '%a %u' "$reference" 2> /dev/null)" = "600 0" ] || wr_fail "the kept document: $(stat -c '%a %u' "$reference" 2>&1)"
    if ! cmp -s "$reference" "$H_ROOT/inventory.json"; then
      # A later inventory run before the stop (the incremental one that the delivery asks for comes
      # that early on a slow machine) keeps its own full document, which went up whole or as its
      # changes: then the kept one is that run's, and a document of this machine as well.
      later=$(/usr/bin/python3 "$here/whole_run_check.py" uploads "$H_ROOT" | awk '$2 ~ /\.jsontabulo-/' | sed 1d)
      if [ -z "$later" ]; then
        wr_fail "the data folder keeps another document than the uploaded one"
      else
        /usr/bin/python3 "$here/inventory_document_check.py" "$reference" "$MACHINE_DUMP" \
          "$(cat "$WR_DATA/guid.bin")" 7 "${printers[@]}" ||
          wr_fail "the data folder keeps a document of the later inventory run that is not this machine's"
      fi
    fi
  else
    wr_fail "openssl cannot decrypt the inventory document"
  fi
else
  wr_fail "no inventory document <$host>.jsontabulo-<time>.jsontabulo uploaded with its payload kept: [$upload]"
fi
[ -n "$(wr_sql "select value from DATA where name='TABULO_INVENTORY'")" ] ||
  wr_fail "TABULO_INVENTORY is not set: $(wr_sql "select name, value from DATA where name like 'TABULO%'")"
[ -z "$(ls -A "$WR_OUT" 2> /dev/null)" ] || wr_fail "the out folder holds: $(ls -A "$WR_OUT")"
misses_checked

echo "installed run: $WR_FAILURES failure(s)"
[ "$WR_FAILURES" = 0 ]
