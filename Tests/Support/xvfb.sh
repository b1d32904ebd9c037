# A virtual X display of the test's own, for tests of windows (the user program's dialogs, the
# installer's windows). Source it from bash:
#   xvfb_start [SECONDS]   starts Xvfb on a free display number (it picks and reports the number
#                          itself), exports DISPLAY and XVFB_PID; fails when no display came up
#                          within SECONDS (10 by default)
#   xvfb_stop              ends that Xvfb by its pid
# No TCP listener; any local client may connect (-ac), so that a program run under another uid
# (65534) reaches it.
xvfb_start() {
  local bound=${1:-10} fifo tenths=0
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/korvel-xvfb-XXXXXX")
  mkfifo -m 600 "$fifo" || return 1
  Xvfb -displayfd 3 -nolisten tcp -ac -screen 0 1280x1024x24 3> "$fifo" > /dev/null 2>&1 &
  XVFB_PID=$!
  local number=
  read -r -t "$bound" number < "$fifo"
  rm -f "$fifo"
  if [ -z "$number" ]; then
    kill "$XVFB_PID" 2> /dev/null
    return 1
  fi
  export DISPLAY=":$number" XVFB_PID
  # The display answers once its socket exists.
  until [ -S "/tmp/.X11-unix/X$number" ] || [ $tenths -ge $((bound * 10)) ]; do
    sleep 0.1
    tenths=$((tenths + 1))
  done
}

xvfb_stop() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2> /dev/null
  wait "$XVFB_PID" 2> /dev/null
  XVFB_PID=
}
