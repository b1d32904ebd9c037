#!/usr/bin/env bash
# End-to-end step "IPC registration": the service program in a PID namespace of its own, under a
# root of its own. The running service serves the socket "KORVEL_IPC_Q_REGISTER" (root, 0666) in
# its folder "/var/run/korvel-ipc" (root, 0711); `ipc_peer`, copied into the bin copy under the
# user program's name and started in a session of its own under uid 65534, registers; both
# session queues appear owned by 65534 with mode 0600 and the service logs the registration. Started
# with a soft limit of descriptors below the hard one, the service runs with the hard one.
# Usage: ipc_registration_test.sh BIN_FOLDER IPC_PEER
set -euo pipefail
bin=$1
peer=$2
. "$(dirname "$0")/harness.sh"
harness_init "$bin"
harness_config
# The user program: a copy the account 65534 can reach and run (the root folders are opened for it).
cp "$peer" "$H_BIN/Korvel.Agent.NuclixService.User"
chmod 0755 "$H_BIN" "$H_BIN/Korvel.Agent.NuclixService.User" "$H_BIN/libKorvel.Agent.Common.so"
folder=$H_BIN
while [ "$folder" != / ]; do
  folder=$(dirname "$folder")
  [ -O "$folder" ] && chmod o+x "$folder"
done
mkdir -p "$H_ROOT/peer"
chown 65534:65534 "$H_ROOT/peer"

harness_run 120 '
set -u
ipc=$KORVEL_ROOT/var/run/korvel-ipc
# The usual soft limit of descriptors, below the hard one: the service takes the hard one.
hard=$(ulimit -H -n)
[ "$hard" = unlimited ] || [ "$hard" -le 1024 ] || ulimit -S -n 1024
agent_start service-nosvc
tenths=0
until [ -S "$ipc/KORVEL_IPC_Q_REGISTER" ]; do
  [ $tenths -ge 300 ] && { echo "no registration queue"; agent_stop; exit 1; }
  sleep 0.1; tenths=$((tenths + 1))
done
owner=$(stat -c "%u %a" "$ipc/KORVEL_IPC_Q_REGISTER")
[ "$owner" = "0 666" ] || { echo "registration queue: $owner"; agent_stop; exit 1; }
folder=$(stat -c "%u %a" "$ipc")
[ "$folder" = "0 711" ] || { echo "queue folder: $folder"; agent_stop; exit 1; }
limits=$(grep "^Max open files" "/proc/$AGENT_PID/limits" | tr -s " " | cut -d " " -f 4,5)
[ "${limits% *}" = "${limits#* }" ] || { echo "descriptor limit (soft hard): $limits"; agent_stop; exit 1; }

# The peer reads what it sends from its input: keep it open while the step runs.
sleep 100 | setsid setpriv --reuid=65534 --regid=65534 --clear-groups \
  "$H_BIN/Korvel.Agent.NuclixService.User" user --log "$H_ROOT/peer/peer.log" > "$H_ROOT/peer/stdout" 2>&1 &
wait_for_line "New message in KORVEL_IPC_Q_REGISTER queue, usid=" "$H_LOG" 40 ||
  { echo "no registration in the service log"; agent_stop; exit 1; }
session=$(grep -a -o "New message in KORVEL_IPC_Q_REGISTER queue, usid=[0-9]*" "$H_LOG" | head -1 | sed "s/.*usid=//")
status=0
for name in KORVEL_IPC_Q_SERVICE_TO_USER_$session KORVEL_IPC_Q_USER_TO_SERVICE_$session; do
  tenths=0
  until [ -S "$ipc/$name" ] && [ "$(stat -c "%u %a" "$ipc/$name")" = "65534 600" ]; do
    [ $tenths -ge 100 ] && { echo "$name: $(stat -c "%u %a" "$ipc/$name" 2>&1)"; status=1; break; }
    sleep 0.1; tenths=$((tenths + 1))
  done
done
wait_for_line "Open IPC queues successful" "$H_ROOT/peer/peer.log" 20 || { echo "the peer did not connect"; status=1; }
agent_stop
exit $status
'
