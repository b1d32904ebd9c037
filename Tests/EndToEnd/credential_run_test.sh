#!/usr/bin/env bash
# "Credential run": the installer lays out the agent folder below the root (install.sh), and the
# service started from there (whole_run.sh, with the software-delivery plug-in) makes its own folders
# and takes execution 503 from the first 8000 exchange (the pieces of credential_run.json): package
# 19 "whoami.sh" ("id -u") with the credential "nobody", its password enciphered as the server sends
# it (openssl with the test cipher material). Nothing below the root is widened; only the folders
# above it are made searchable, as the system's own root is. The package is reported "2", "4", "5",
# "6", the "6" message carries the script's output 65534, and neither the password nor its
# enciphered form reaches the log.
# Usage: credential_run_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/peers.sh"
. "$here/whole_run.sh"
. "$here/software_delivery_step.sh"
pieces=$here/../Peers/scenarios/credential_run.json
WR_PLUGIN="$WR_PLUGIN $DELIVERY_PLUGIN"
WR_INSTALL=1

# The server's form of the password: AES-256-CBC with the key and IV of the test material, Base64.
secret=Cr3dential-$$-$RANDOM
kdf=$(KORVEL_CIPHER_MATERIAL=$here/../Fixtures/cipher/test-material.bin harness_cipher_kdf)
enciphered=$(printf '%s' "$secret" | openssl enc -e -aes-256-cbc -K "${kdf:0:64}" -iv "${kdf:64:32}" | base64 -w0)
[ -n "$enciphered" ] || { echo "FAIL: the password could not be enciphered"; exit 1; }
state=$(/usr/bin/python3 "$here/delivery_check.py" state "$pieces" "CREDENTIAL_PASSWORD=$enciphered") ||
  { echo "FAIL: no first state"; exit 1; }

scratch=$(mktemp -d "${KORVEL_ROOT:-${TMPDIR:-/tmp}}/credential-XXXXXX")
finish() { rm -rf "$scratch"; wr_finish; }
trap 'rm -rf "$scratch"' EXIT
/usr/bin/python3 "$here/delivery_check.py" scenario "$WR_SCENARIO_DEFAULT" "$pieces" "$scratch/scenario.json" ||
  { echo "FAIL: no scenario"; exit 1; }
WR_STAND_IN_ARGS="--set FIRST_STATE=$state"
whole_run_init "$bin" "$scratch/scenario.json" || { echo "FAIL: the installed agent could not be laid out (above)"; exit 1; }
trap finish EXIT
# The test root stands for the system's root: it and the folders above it are searchable by every
# account, as "/" is; what lies below it is the installer's and the service's.
folder=$H_ROOT
while [ "$folder" != / ]; do
  [ -O "$folder" ] && chmod o+x "$folder"
  folder=$(dirname "$folder")
done

whole_run_start 150 || { echo "FAIL: the service did not start"; exit 1; }
wait_until 60 test -s "$WR_DATA/guid.bin" || wr_fail "the agent did not register within 60 s"
reported() { case " $(delivery_check statuses 503) " in *" 6 "* | *" 7 "* | *" 9 "*) true ;; *) false ;; esac; }
wait_until 90 reported || wr_fail "execution 503 was not run within 90 s (statuses: $(delivery_check statuses 503))"
whole_run_stop

statuses=$(delivery_check statuses 503)
[ "$statuses" = "2 4 5 6" ] || wr_fail "execution 503 was reported \"$statuses\", not \"2 4 5 6\" ($(delivery_check message 503 7))"
message=$(delivery_check message 503 6)
printf '%s\n' "$message" | grep -qxE '[[:space:]]*65534[[:space:]]*' ||
  wr_fail "the \"6\" report of 503 does not carry \"id -u\" 65534 alone: \"$message\""
agent_log_all | grep -aqF -- "$secret" && wr_fail "the clear password is in the log"
agent_log_all | grep -aqF -- "$enciphered" && wr_fail "the enciphered password is in the log"
[ "$(stat -c '%a %u' "$H_SERVICE/delivery/Executions" 2> /dev/null)" = "711 0" ] ||
  wr_fail "delivery/Executions is $(stat -c '%a %u' "$H_SERVICE/delivery/Executions" 2>&1), not root 0711"
echo "credential run: $WR_FAILURES failure(s)"
[ "$WR_FAILURES" = 0 ]
