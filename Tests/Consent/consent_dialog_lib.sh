# What the consent tests that drive the user program from outside share. Source it after
# Tests/EndToEnd/harness.sh and Tests/Support/xvfb.sh.
#   consent_centre DUMP DIALOG ID   "X Y", the screen centre of the widget ID in the last line of the
#                                   dialog dump DUMP ("KORVEL_DIALOG_DUMP") for DIALOG; empty when
#                                   the dump holds no such dialog or widget
#   consent_click DUMP DIALOG ID PNG  waits (20 s at most) for the dialog in the dump, saves the
#                                   screen as PNG (import), then clicks the centre of the widget
#                                   with xdotool; fails when there is no such dialog or widget
consent_centre() {
  /usr/bin/python3 - "$1" "$2" "$3" << 'PY'
import json, sys
dump, dialog, wanted = sys.argv[1], sys.argv[2], int(sys.argv[3])
try:
    lines = [json.loads(line) for line in open(dump, encoding="utf-8") if line.strip()]
except (OSError, ValueError):
    sys.exit(0)
for line in reversed(lines):
    if line.get("dialog") != dialog:
        continue
    for widget in line.get("widgets", []):
        if widget.get("id") == wanted:
            x, y, width, height = widget["rect"]
            print(x + width // 2, y + height // 2)
            sys.exit(0)
    sys.exit(0)
PY
}

consent_click() {
  local dump=$1 dialog=$2 id=$3 screenshot=$4 tenths=0 centre=
  until centre=$(consent_centre "$dump" "$dialog" "$id") && [ -n "$centre" ]; do
    [ $tenths -ge 200 ] && return 1
    sleep 0.1
    tenths=$((tenths + 1))
  done
  import -window root "$screenshot" || echo "no screenshot" >&2
  # shellcheck disable=SC2086
  xdotool mousemove $centre click 1
}
