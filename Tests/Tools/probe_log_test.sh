#!/usr/bin/env bash
# The probe writes the agent's log line into the service layout under KORVEL_ROOT.
set -euo pipefail
probe=$1
. "$(dirname "$0")/probe_test_lib.sh"

level="$service/logs/LogLevel.log"

"$probe" log 4 "hello" >/dev/null
[ -f "$log" ] || fail "no log file at $log"
for kind in logs temp data out; do [ -d "$root/etc/Korvel/Korvel AGENT 9/$kind" ] || fail "no $kind folder"; done
[ "$(od -An -c "$level" | tr -s ' ')" = " 4 \n" ] || fail "level file is not '4\\n'"

line=$(tail -n 1 "$log")
re='^\[[0-9]{4}-[0-9]{2}-[0-9]{2} (0[1-9]|1[0-2]):[0-5][0-9]:[0-5][0-9] (AM|PM)\] INF  TH:MAIN {18} ProbeLog@[0-9]+ hello$'
[[ $line =~ $re ]] || fail "line does not match: '$line'"

# Level 5 pads to 150 columns; level 7 puts the source part before the padding.
printf '5\n' > "$level"
"$probe" log 5 "dbg" >/dev/null
line=$(tail -n 1 "$log")
[ ${#line} -eq 150 ] || fail "level-5 line is ${#line} long"
printf '7\n' > "$level"
"$probe" log 7 "det" >/dev/null
line=$(tail -n 1 "$log")
[[ $line =~ \ det\ in\ .*FoundationVerbs\.cpp@[0-9]+\ +$ ]] || fail "level-7 line lacks the source part: '$line'"

[ "$("$probe" version)" = "9.25.2.2" ] || fail "version"
echo "1 passed, 0 failed"
