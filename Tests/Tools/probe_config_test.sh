#!/usr/bin/env bash
# Folder archives and the printed configuration document, checked with unzip, python3 and jq.
set -euo pipefail
probe=$1
. "$(dirname "$0")/probe_test_lib.sh"

# --- zip-folder -------------------------------------------------------------------------------
tree=$root/tree
mkdir -p "$tree/sub" "$tree/empty"
printf 'a\n' > "$tree/a.log"
printf 'b\n' > "$tree/sub/b.log"
head -c 20000 /dev/urandom > "$tree/big.bin"
"$probe" zip-folder "$tree" "$root/a.zip" || fail "zip-folder failed"
expected=$(find "$tree" -mindepth 1 -printf '%P%y\n' | sed -e 's/d$/\//' -e 's/f$//')
[ "$(unzip -Z1 "$root/a.zip")" = "$expected" ] || fail "entries not in walk order: $(unzip -Z1 "$root/a.zip" | tr '\n' ' ')"
[ "$(unzip -Z1 "$root/a.zip" | sort | tr '\n' ' ')" = "a.log big.bin empty/ sub/ sub/b.log " ] || fail "entry set"
test_out=$(python3 -m zipfile -t "$root/a.zip") || fail "python3 zipfile test"
[[ $test_out == *"Done testing"* && $test_out != *corrupt* ]] || fail "python3 zipfile test: $test_out"
python3 - "$root/a.zip" <<'PY' || fail "compress_type or dates"
import sys, zipfile
infos = zipfile.ZipFile(sys.argv[1]).infolist()
assert infos and all(i.compress_type == 8 for i in infos), [(i.filename, i.compress_type) for i in infos]
assert all(i.date_time[3:] == (0, 0, 0) for i in infos)
PY
unzip -p "$root/a.zip" big.bin | cmp -s - "$tree/big.bin" || fail "20000-byte file differs"

"$probe" zip-folder "$root/missing" "$root/m.zip" && fail "zip-folder of a missing folder succeeded"
[ -e "$root/m.zip" ] && fail "archive created for a missing folder"
grep -q 'Folder does not exist: ' "$log" || fail "no 'Folder does not exist' line"

# --- config-print -----------------------------------------------------------------------------
print() { printf '%s' "$1" | "$probe" config-print; }

out=$(print '{"profile":7,"communication":{"port":443}}')
echo "$out" | jq -e '.communication.port=="443" and .communication.registerPeriod=="5"
  and .communication.configurationPeriod=="720" and .communication.serverAddress==""' >/dev/null || fail "defaults: $out"
echo "$out" | jq -e 'has("tabulo") and (has("helvio")|not)' >/dev/null || fail "sections: $out"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "not compact"

full='{"profile":3,"showIcon":true,"communication":{"port":8443,"isEnableServerNotification":true,"serverAddress":["https://a","https://b"]},
  "tabulo":{"excludedPaths":["/tmp"],"tabuloInventory":{"period":3600,"startTime":1700000000}},
  "meterix":{"softwareUsageConfig":{"days":[1,5],"idleDetection":true}},
  "helvio":{"proxyIPAddress":"10.0.0.1","proxyPassword":"Pa55word"},"additionalSurveyFields":{"laptop":true}}'
out=$(print "$full")
echo "$out" | jq -e '[.. | scalars | type] | length > 10 and all(. == "string")' >/dev/null || fail "a scalar is not a string: $out"
echo "$out" | jq -e '.helvio.proxyPort=="3128" and .meterix.softwareUsageConfig.days==["1","5"]
  and .meterix.softwareUsageConfig.idleTime=="1440" and .meterix.softwareUsageConfig.softwareList==""' >/dev/null \
  || fail "sections: $out"
# The profile's line feeds stay in the message, so the line spans several lines of the file.
grep -q 'Reading json => {"profile":3' "$log" || fail "no 'Reading json' line"
grep -q '"proxyPassword":"\*\*\*\*"' "$log" || fail "password not masked"
grep -q 'Pa55word' "$log" && fail "password in the log"

out=$(print '{"profile":1,"communication":{"port":1,"serverAddress":["A","B","A"]}}')
echo "$out" | jq -e '.communication.serverAddress=={"0":"A","1":"B"}' >/dev/null || fail "address queue: $out"
out=$(print '{"profile":1,"communication":{"port":70000}}')
echo "$out" | jq -e '.communication.port=="4464"' >/dev/null || fail "port 70000: $out"
out=$(print '{"profile":9876543210123,"communication":{"port":1,"configurationPeriod":99}}')
[ "$(print "$out")" = "$out" ] || fail "round trip"
echo "$out" | jq -e '.profile=="9876543210123" and .communication.configurationPeriod=="99"' >/dev/null || fail "big profile: $out"
out=$(print '{"profile":1,"communication":{"port":1},"tabulo":null,"helvio":null}')
echo "$out" | jq -e 'has("tabulo") and (has("helvio")|not)' >/dev/null || fail "null sections: $out"

print 'not json' 2>/dev/null && fail "bad JSON accepted"
print '{"profile":1}' 2>/dev/null && fail "missing communication accepted"
print '{"profile":1,"communication":{"port":"-1"}}' 2>/dev/null && fail "port -1 accepted"
echo "1 passed, 0 failed"
