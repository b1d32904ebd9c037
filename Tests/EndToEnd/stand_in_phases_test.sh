#!/usr/bin/env bash
# The stand-in's answers that the end-to-end steps rely on, over curl on loopback: a key with body
# texts wins over the bare path only when the body holds every text; a phase replaces the answer
# lists of its keys from their first answer; a held answer goes out when the next phase starts; a
# cut answer announces the whole length; "accepted" marks what the server took in.
# Usage: stand_in_phases_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/peers.sh"
work=$(mktemp -d "${KORVEL_ROOT:-${TMPDIR:-/tmp}}/stand-in-XXXXXX")
# (set +e: the last kill of peers_stop fails for a peer that has already ended.)
trap 'set +e; peers_stop; rm -rf "$work"' EXIT
peers_init "$work"
cat > "$work/scenario.json" <<'JSON'
{"routes": {
   "POST /node/message": {"json": {"result": "0"}},
   "POST /node/message | \"kind\":\"status\"": [{"json": {"result": "5"}}, {"text": "{garbage", "accepted": false}],
   "POST /node/message | \"kind\":\"status\" | \"id\":\"9\"": {"status": 500, "text": "down"},
   "POST /node/file": {"uploadCount": true},
   "GET /node/cut": {"json": {"result": "0", "message": "abcdefghij"}, "truncate": 6}},
 "phases": {
   "hold": {"routes": {"POST /node/message | \"kind\":\"status\"": [{"hold": 60, "accepted": true, "json": {"result": "0"}}]}},
   "after": {"routes": {"POST /node/message | \"kind\":\"status\"": {"json": {"result": "0"}}}}},
 "default": {"status": 404, "text": "none"}}
JSON
peers_start_stand_in "$work/scenario.json" --log-answers
base=http://127.0.0.1:$STAND_IN_PORT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
post() { curl -s -m 20 -X POST "$base$1" -d "$2"; }
last_accepted() { /usr/bin/python3 -c 'import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if "\"event\"" not in l]
print(str(lines[-1]["accepted"]).lower(), lines[-1]["answer"])' "$STAND_IN_LOG"; }

# path | body | answer body | accepted and answer label
while IFS='|' read -r path body want label; do
  got=$(post "$path" "$body")
  [ "$got" = "$want" ] || fail "$path $body: answer [$got], not [$want]"
  [ "$(last_accepted)" = "$label" ] || fail "$path $body: logged [$(last_accepted)], not [$label]"
done <<'CASES'
/node/message|{"kind":"other"}|{"result":"0"}|true POST /node/message #0
/node/message|{"kind":"status","id":"1"}|{"result":"5"}|false POST /node/message | "kind":"status" #0
/node/message|{"kind":"status","id":"1"}|{garbage|false POST /node/message | "kind":"status" #1
/node/message|{"kind":"status","id":"1"}|{garbage|false POST /node/message | "kind":"status" #1
/node/message|{"kind":"status","id":"9"}|down|false POST /node/message | "kind":"status" | "id":"9" #0
/node/file|payload|0|true POST /node/file #0
CASES

# A cut answer: the announced length is the whole body, fewer bytes arrive.
headers=$(curl -s -m 10 -D - -o "$work/cut.body" "$base/node/cut" || true)
grep -qi "^Content-Length: 37" <<< "$headers" || fail "the cut answer announces [$headers]"
[ "$(cat "$work/cut.body")" = '{"resu' ] || fail "the cut answer sent [$(cat "$work/cut.body")]"

# An unknown phase is refused; a held answer waits for the next phase and then goes out.
[ "$(curl -s -m 10 "$base/__stand-in/phase/nope")" = "no such phase" ] || fail "an unknown phase was taken"
[ "$(curl -s -m 10 "$base/__stand-in/phase/hold")" = ok ] || fail "no phase hold"
post /node/message '{"kind":"status","id":"2"}' > "$work/held.body" &
held=$!
/usr/bin/python3 "$here/stand_in_log.py" "$STAND_IN_LOG" wait '"event": "held"' 1 10 || fail "no held event"
kill -0 "$held" 2> /dev/null || fail "the held answer went out before the next phase"
[ "$(curl -s -m 10 "$base/__stand-in/phase/after")" = ok ] || fail "no phase after"
wait "$held" || fail "the held post failed"
[ "$(cat "$work/held.body")" = '{"result":"0"}' ] || fail "the held answer was [$(cat "$work/held.body")]"
[ "$(post /node/message '{"kind":"status","id":"3"}')" = '{"result":"0"}' ] || fail "phase after does not accept"
# The bare path keeps its answers; the phase changed only its own key.
[ "$(post /node/message '{"kind":"other"}')" = '{"result":"0"}' ] || fail "the bare path changed"
[ "$(grep -c '"event": "phase"' "$STAND_IN_LOG")" = 3 ] || fail "the phase switches were not logged as events"
[ $failures = 0 ] || exit 1
echo "stand-in phases: ok"
