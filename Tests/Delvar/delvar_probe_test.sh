#!/usr/bin/env bash
# The records and the package performer through korvel_delvar_probe, checked with outside tools:
# the written state with jq, a real script run through /bin/sh with its output file, and a
# password enciphered by openssl that a run as "nobody" receives as its clear text nowhere.
set -euo pipefail
probe=$1
fixture=$2
. "$(dirname "$0")/../Tools/probe_test_lib.sh"
probe_bin_copy "$fixture"

cat > "$root/state.json" <<'JSON'
{"cancelations": null, "executions": [{"id": 7, "projectId": 3, "projectType": 1, "retry": 2,
 "download": {"schedule": 1700000000}, "installation": null,
 "packages": [{"id": 9, "order": 1, "name": "run.sh", "command": "-x 'a b'", "outputFile": "null",
               "packageType": 4, "description": "{\"patch_external_id\": \"KB1\"}"}]}]}
JSON
out=$("$bin_probe" state "$root/state.json") || fail "state failed"
written=$(printf '%s\n' "$out" | sed '/^execution /,$d')
[ "$(printf '%s' "$written" | jq -c .)" = '{"cancelations":null,"executions":null}' ] || fail "written state: $written"
printf '%s\n' "$out" | grep -qx 'execution id=7 projectId=3 projectType=1 retry=120 retryInterval=5 download=1700000000 installation=0 credentials=0' ||
  fail "execution line: $out"
printf '%s\n' "$out" | grep -qx "package id=9 executionId=7 order=1 name=run.sh type=4 actionType=1 executable=1 command=-x 'a b' outputFile= description=KB1" ||
  fail "package line: $out"
grep -q 'installation info is null, can not be retrieved or recognized' "$log" || fail "no null line in the log"
printf '{"executions": [{"projectId": 3, "projectType": 1}]}' > "$root/bad.json"
if "$bin_probe" state "$root/bad.json" 2> "$root/bad.err"; then fail "a state without id was accepted"; fi
grep -q 'No such node (id)' "$root/bad.err" || fail "bad state: $(cat "$root/bad.err")"

mkdir -p "$root/Executions/1"
cat > "$root/Executions/1/run me.sh" <<'SH'
printf '%s|' "$@"
echo err >&2
exit 3
SH
printf '{"id": 1, "name": "run me.sh", "command": "-x \\"a b\\" ;id", "outputFile": "stdout", "path": "%s"}' \
  "$root/Executions/1/run me.sh" > "$root/package.json"
answer=$("$bin_probe" perform "$root/package.json") || fail "perform failed"
[ "$(printf '%s' "$answer" | jq -c .)" = '{"status":"7","message":"-x|a b|;id|err"}' ] || fail "perform answer: $answer"
[ "$(stat -c %a "$root/Executions/1/execution.log")" = 600 ] || fail "execution.log is not 0600"

# As "nobody", on the service's own layout: the probe copies the script into execution 1's folder as
# the service does. The root stands for "/", which every account crosses; nothing of the layout is
# widened. The password is enciphered with the agent's key by openssl and reaches the performer
# deciphered; neither form is ever logged.
chmod 755 "$root"
secret="Probe-secret-$$"
kdf=$(probe_agent_kdf)
enciphered=$(printf '%s' "$secret" | openssl enc -aes-256-cbc -K "${kdf:0:64}" -iv "${kdf:64:32}" | base64 -w0)
printf '[{"userName": "nobody", "password": "%s"}]' "$enciphered" > "$root/credentials.json"
printf 'id -u\n' > "$root/who.sh"
printf '{"id": 2, "name": "who.sh", "executionId": 1, "path": "%s"}' "$root/who.sh" > "$root/package.json"
answer=$("$bin_probe" perform "$root/package.json" "$root/credentials.json") || fail "perform as nobody failed"
[ "$(printf '%s' "$answer" | jq -r .status)" = 6 ] || fail "as nobody: $answer"
printf '%s' "$answer" | jq -r .message | grep -q 'Package executed successfully with user credentials: \\nobody response: 0' ||
  fail "as nobody: $answer"
[ "$(stat -c '%a %u' "$service/temp")" = "700 0" ] || fail "temp is $(stat -c '%a %u' "$service/temp")"
for folder in "$service/delivery" "$service/delivery/Executions" "$service/delivery/Executions/1"; do
  [ "$(stat -c '%a %u' "$folder")" = "711 0" ] || fail "$folder is $(stat -c '%a %u' "$folder")"
done
grep -qF "Attempting to execute 'sh' '-C' '$service/delivery/Executions/1/who.sh'" "$log" ||
  fail "the copy in the execution folder did not run: $(grep -a 'Attempting to execute' "$log")"
if grep -q -e "$secret" -e "$enciphered" "$log"; then fail "the password reached the log"; fi
echo "delvar probe: ok"
