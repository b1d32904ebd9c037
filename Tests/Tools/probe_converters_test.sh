#!/usr/bin/env bash
# The probe's URI split and plist conversion beside Python's urllib.parse and plistlib.
set -euo pipefail
probe=$1
fixtures=$2
. "$(dirname "$0")/probe_test_lib.sh"

python3 - "$probe" "$fixtures" <<'PY'
import json, plistlib, subprocess, sys, urllib.parse
probe, fixtures = sys.argv[1], sys.argv[2]

def run(*args):
    return subprocess.run([probe, *args], check=True, capture_output=True, text=True).stdout

for url in ["https://user@10.0.0.5:8080/a/b?q=1#f", "http://example.org/path/x.html?x=1&y=2",
            "https://10.0.0.5:8443/CommunicationNodeV2/test", "http://h:81/"]:
    fields = dict(line.split("\t", 1) for line in run("uri", url).splitlines())
    ref = urllib.parse.urlsplit(url)
    assert fields["scheme"] == ref.scheme, (url, fields, ref)
    assert fields["host"] == ref.hostname, (url, fields, ref)
    assert fields["userinfo"] == (ref.username or ""), (url, fields, ref)
    assert fields["port"] == (str(ref.port) if ref.port else ""), (url, fields, ref)
    assert fields["path"] == ref.path, (url, fields, ref)
    assert fields["query"] == ref.query and fields["fragment"] == ref.fragment, (url, fields, ref)
    assert fields["effective_port"] == str(ref.port or (443 if ref.scheme == "https" else 80)), (url, fields)

def text(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, dict):
        return {k: text(v) for k, v in value.items()}
    if isinstance(value, list):
        return [text(v) for v in value]
    return str(value)

path = fixtures + "/plist/python_dict.plist"
ours = json.loads(run("plist2json", path, "plist.dict"))
with open(path, "rb") as f:
    ref = plistlib.load(f)
for key in ["CFBundleName", "CFBundleVersion", "Count"]:
    assert ours[key] == text(ref[key]), (key, ours[key], ref[key])
assert len(ours["Flags"]) == len(ref["Flags"]), ours
assert ours["When"] == ref["When"].strftime("%Y-%m-%dT%H:%M:%SZ"), ours
print("probe converters: ok")
PY
