#!/bin/sh
# Stands in for the agent's install script in the installer's tests. Below $KORVEL_ROOT it records
# its arguments (NUL-separated) in installer-argv and its user id in installer-uid, exits with the
# status in installer-status (0 when missing) and, on 0, creates opt/local/korvel with an
# UninstallAgent.sh that removes that folder. It prints one line unless installer-silent exists.
root=${KORVEL_ROOT:?KORVEL_ROOT is not set}
: > "$root/installer-argv"
for word in "$@"; do
  printf '%s\0' "$word" >> "$root/installer-argv"
done
id -u > "$root/installer-uid"
status=0
[ -f "$root/installer-status" ] && status=$(cat "$root/installer-status")
if [ "$status" = 0 ]; then
  mkdir -p "$root/opt/local/korvel"
  printf '#!/bin/sh\nrm -rf "%s"\n' "$root/opt/local/korvel" > "$root/opt/local/korvel/UninstallAgent.sh"
fi
[ -f "$root/installer-silent" ] || echo "fixture install script ran"
exit "$status"
