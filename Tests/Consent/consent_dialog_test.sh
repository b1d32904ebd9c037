#!/usr/bin/env bash
# The consent dialog of the real user program, driven from outside: `ipc_peer` plays the service
# (root) and asks for consent with a 32017; the user program runs as the account 65534 on an Xvfb
# of the test's own, its dialog dump says where the accept button (5100) is, xdotool clicks there,
# and the peer must receive the answer 32018 "1" from the user program. Everything runs in the
# harness's PID namespace.
# Usage: consent_dialog_test.sh BIN_FOLDER IPC_PEER ARTEFACTS_FOLDER
set -uo pipefail
bin=$1
peer=$2
artefacts=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../EndToEnd/harness.sh"
. "$here/../ServiceProgram/service_test_lib.sh"
. "$here/../Support/xvfb.sh"
. "$here/../UserProgram/user_program_lib.sh"
. "$here/consent_dialog_lib.sh"
export NO_AT_BRIDGE=1
failures=0
case_name="accept through the dialog"

harness_init "$bin" Korvel.Agent.NuclixService.User
cp "$peer" "$H_BIN/ipc_peer" || fail "no peer"
user_copy_open
user_copy '{"profile":"42","communication":{"port":"9025"}}'
harness_config
log=$H_USER_LOG
export KORVEL_DIALOG_DUMP=$HOME/dialogs.jsonl CONSENT_ARTEFACTS=$artefacts
xvfb_start || fail "no Xvfb"
mkdir -p "$artefacts"

harness_run 90 '
set -u
. '"$(printf %q "$here/consent_dialog_lib.sh")"'
mkfifo -m 600 "$H_ROOT/peer.in"
"$H_BIN/ipc_peer" service --log "$H_ROOT/peer.log" --user-program "$H_BIN/Korvel.Agent.NuclixService.User" \
  < "$H_ROOT/peer.in" > "$H_ROOT/peer.out" 2> "$H_ROOT/peer.err" &
peer=$!
exec 7> "$H_ROOT/peer.in"
tenths=0
until [ -S "$KORVEL_ROOT/var/run/korvel-ipc/KORVEL_IPC_Q_REGISTER" ] || [ $tenths -ge 300 ]; do sleep 0.1; tenths=$((tenths + 1)); done
H_RUNNER="setpriv --reuid=65534 --regid=65534 --clear-groups" agent_start user-mode
wait_for_line "\"session\"" "$H_ROOT/peer.out" 30 || echo "no registration" >> "$H_ROOT/failed"
session=$(grep -o "\"session\":[0-9]*" "$H_ROOT/peer.out" | head -n 1 | cut -d: -f2)
printf "{\"product\":0,\"action\":32017,\"name\":\"UserName\",\"value\":\"Tech One\",\"session\":%s}\n" "${session:-0}" >&7
if consent_click "$KORVEL_DIALOG_DUMP" RemoteControlDialog 5100 "$CONSENT_ARTEFACTS/consent-dialog.png"; then
  wait_for_line "\"action\":32018" "$H_ROOT/peer.out" 20 || echo "no answer reached the service" >> "$H_ROOT/failed"
else
  echo "no consent dialog in the dump" >> "$H_ROOT/failed"
  import -window root "$CONSENT_ARTEFACTS/consent-dialog-missing.png"
fi
agent_stop 10
exec 7>&-
wait $peer
'
xvfb_stop
[ -e "$H_ROOT/failed" ] && fail "$(cat "$H_ROOT/failed")"
answers=$(grep '"action":32018' "$H_ROOT/peer.out")
/usr/bin/python3 -c '
import json, sys
lines = [json.loads(line) for line in sys.argv[1].splitlines()]
sys.exit(0 if lines == [{"product": 30, "action": 32018, "name": "authorizationResponse", "value": "1"}] else 1)
' "$answers" || fail "the service received: ${answers:-nothing}"
has "The user has accepted the dialog response" || fail "the user program did not take the click as an acceptance"
[ "$(stat -c '%a %U' "$KORVEL_DIALOG_DUMP")" = "600 nobody" ] || fail "dump mode $(stat -c '%a %U' "$KORVEL_DIALOG_DUMP")"
[ "$(grep -c RemoteControlDialog "$KORVEL_DIALOG_DUMP")" = 1 ] || fail "not one consent dialog in the dump"
[ -s "$artefacts/consent-dialog.png" ] || fail "no screenshot of the dialog"
finish "consent through the dialog"
