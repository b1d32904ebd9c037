#!/usr/bin/env bash
# End-to-end "user dialogs", on the fixture machine (machine.sh) with the agent folder laid out by the
# installer's command-line install: the service runs the whole run's scenario with the remote-support
# and software-delivery plug-ins, and beside it, in its namespace, the installed user program as the
# account 65534 on an Xvfb of the step's own. The step (user_dialogs_step.sh): consent to a remote-
# control session through the real dialog, clicked with xdotool where the dialog dump says; the
# session's result, password and tray-icon process; the restart question cancelled, then accepted.
# After the stop: the user program kept its own database, the service's stays root's 0600, and no log
# holds the session's token or password; no stub of the machine met a call it does not know.
# Usage: user_dialogs_test.sh BIN_FOLDER ARTEFACTS_FOLDER
set -uo pipefail
bin=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/peers.sh"
. "$here/whole_run.sh"
. "$here/user_dialogs_step.sh"
WR_MACHINE=1 WR_INSTALL=1
WR_PLUGIN=$DIALOGS_PLUGINS

if [ "${E2E_MQTT:-1}" != 1 ]; then
  echo "left out (E2E_MQTT=0): the step's tasks come over MQTT"
  exit 0
fi
whole_run_init "$bin" || { echo "FAIL: the installed agent or the peers could not be laid out"; exit 1; }
finish() { dialogs_finish; wr_finish; }
trap finish EXIT
dialogs_prepare "$artefacts" || { echo "FAIL: the step's display could not be prepared"; exit 1; }
whole_run_start 240 || { echo "FAIL: the service did not start"; exit 1; }
wait_until 120 test -s "$WR_DATA/guid.bin" || { wr_fail "the agent did not register within 120 s"; exit 1; }
dialogs_step_check 60
whole_run_stop
dialogs_after_stop
[ -z "$(machine_misses)" ] || wr_fail "the machine's stubs met unknown calls: $(machine_misses | sort | uniq -c)"
echo "screenshots: $DIALOGS_SCREENSHOTS"
echo "user dialogs: $WR_FAILURES failure(s)"
[ "$WR_FAILURES" = 0 ]
