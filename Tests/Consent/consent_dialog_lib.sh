# What the consent tests that drive the user program from outside share. Source it after
# Tests/EndToEnd/harness.sh and Tests/Support/xvfb.sh.
#   consent_centre DUMP DIALOG ID [SKIP]  "X Y", the screen centre of the widget ID in the last line
#                                   of the dialog dump DUMP ("KORVEL_DIALOG_DUMP") for DIALOG, among
#                                   the lines after the first SKIP (0); empty when the dump holds no
#                                   such dialog or widget
#   consent_click DUMP DIALOG ID PNG [SECONDS [SKIP]]  waits (20 s at most, or SECONDS) for the
#                                   dialog in the dump (after its first SKIP lines), saves the screen
#                                   as PNG (import), then clicks the centre of the widget with
#                                   xdotool; fails when there is no such dialog or widget by then,
#                                   with the screen saved as PNG all the same
#   consent_dump_lines DUMP         the number of lines the dump holds (0 when there is none)
consent_centre() {
  /usr/bin/python3 - "$1" "$2" "$3" "${4:-0}" << 'PY'
import json, sys
dump, dialog, wanted, skip = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
try:
    lines = [json.loads(line) for line in open(dump, encoding="utf-8").readlines()[skip:] if line.strip()]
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
  local dump=$1 dialog=$2 id=$3 screenshot=$4 bound=${5:-20} skip=${6:-0} centre=
  # By the clock: each look at the dump starts a python3, which takes long on a loaded machine.
  local deadline=$((SECONDS + bound))
  until centre=$(consent_centre "$dump" "$dialog" "$id" "$skip") && [ -n "$centre" ]; do
    if [ $SECONDS -ge $deadline ]; then
      import -window root "$screenshot" || echo "no screenshot" >&2
      return 1
    fi
    sleep 0.1
  done
  import -window root "$screenshot" || echo "no screenshot" >&2
  # shellcheck disable=SC2086
  xdotool mousemove $centre click 1
}

consent_dump_lines() { if [ -f "$1" ]; then wc -l < "$1"; else echo 0; fi; }
