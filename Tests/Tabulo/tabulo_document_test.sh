#!/usr/bin/env bash
# The asset-inventory document through korvel_tabulo_probe, checked with python3's json: the empty
# document's shape, the filled sample as strict UTF-8 in python's own compact sorted form (the same
# bytes under the service's C locale and under C.UTF-8), its round trip, and a failed read.
set -euo pipefail
probe=$1
. "$(dirname "$0")/../Tools/probe_test_lib.sh"
work=$root/work
mkdir -p "$work"

"$probe" document-default "$work/default.json" || fail "document-default failed"
"$probe" document-sample 300 40 "$work/sample.json" || fail "document-sample failed"
LC_ALL=C.UTF-8 "$probe" document-sample 300 40 "$work/sample-utf8.json" || fail "document-sample failed"
cmp -s "$work/sample.json" "$work/sample-utf8.json" || fail "the sample differs between the C and C.UTF-8 locales"
"$probe" document-roundtrip "$work/sample.json" "$work/back.json" || fail "document-roundtrip failed"

python3 - "$work" <<'PY' || fail "document check failed"
import json, sys
work = sys.argv[1]
def load(name):
    raw = open(f"{work}/{name}.json", "rb").read()
    text = raw.decode("utf-8", errors="strict")
    value = json.loads(text)
    compact = json.dumps(value, separators=(",", ":"), sort_keys=True, ensure_ascii=False)
    assert compact == text, f"{name} is not compact sorted JSON"
    return value

sections = ["agentConfiguration", "bios", "boards", "cdrom", "device", "disk", "displays", "drivers",
            "features", "group", "keyboard", "location", "memory", "memorySlot", "networkAdapter", "os",
            "portConnectors", "printer", "processorSlot", "service", "setup", "sharedResources", "software",
            "startupCommand", "storeSoftware", "unitMappings", "user", "videoCards"]
objects = {"agentConfiguration", "bios", "device", "memory", "os", "setup"}

default = load("default")
assert list(default) == sections, list(default)
assert sorted(sections) == sections
for key in sections:
    assert (type(default[key]) is dict) if key in objects else default[key] is None, key
assert default["device"] == {"alias": "", "assetDate": 0, "description": "", "domain": "", "guid": "", "name": "",
                             "server": "", "type": 0, "userName": "", "workGroup": ""}, default["device"]
assert default["agentConfiguration"] == {"agentVersion": "", "profileId": 0}

sample = load("sample")
assert list(sample) == sections
assert all(sample[key] is not None for key in sections), [k for k in sections if sample[k] is None]
assert len(sample["software"]) == 300 and len(sample["service"]) == 40
assert len(sample["user"]) == 150 and len(sample["group"]) == 150 and len(sample["printer"]) == 20
assert sample["device"]["assetDate"] == 1700000000000 and sample["device"]["type"] == 1
assert sample["location"] == {"acceleration": 1.25, "height": 10.5, "latitude": 40.7128, "longitude": -74.006}
assert any("é" in app["name"] or "ó" in app["name"] for app in sample["software"])

back = load("back")
assert back["device"] == default["device"], back["device"]
back.pop("device"); sample.pop("device")
for key in sample:
    assert back[key] == sample[key], key
PY

# A document without one of its sections is not read: the reader's message names the section.
python3 - "$work/sample.json" "$work/missing.json" <<'PY'
import json, sys
document = json.load(open(sys.argv[1], encoding="utf-8"))
del document["storeSoftware"]
json.dump(document, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY
if "$probe" document-roundtrip "$work/missing.json" "$work/out.json" 2> "$work/error.txt"; then
  fail "a document without storeSoftware was read"
fi
grep -q 'storeSoftware' "$work/error.txt" || fail "the message does not name the section: $(cat "$work/error.txt")"
[ ! -s "$work/out.json" ] || fail "a failed read wrote a document"
echo ok
