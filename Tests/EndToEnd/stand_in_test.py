#!/usr/bin/python3
"""The stand-in's scenario features that the end-to-end runs rely on, against the real stand-in on
loopback: "${NAME}" replaced by --set values and "${PORT}" by its own port, a name without a value
refused at start, routes matched by a text of the request body (winning over the plain route of the
same path, each list used in turn), upload payloads kept with --save-uploads, and a file answered as
the body (larger than one piece of its sending, whole or cut by "truncate").
Usage: stand_in_test.py STAND_IN  (its files go to a folder below $KORVEL_ROOT, or below /tmp)"""
import http.client
import json
import os
import subprocess
import sys
import tempfile

stand_in = sys.argv[1]
folder = tempfile.mkdtemp(prefix="stand-in-", dir=os.environ.get("KORVEL_ROOT") or None)
scenario = os.path.join(folder, "scenario.json")
package = os.urandom(3 * 1024 * 1024 + 17)
with open(os.path.join(folder, "package.bin"), "wb") as target:
    target.write(package)
with open(scenario, "w", encoding="utf-8") as target:
    json.dump({"routes": {
        "GET /where": {"json": {"broker": "127.0.0.1:${BROKER}", "self": "http://127.0.0.1:${PORT}/n"}},
        "POST /ask": {"text": "plain"},
        "POST /ask | \"code\":\"1\"": [{"text": "first"}, {"text": "rest"}],
        "POST /up": {"uploadCount": True},
        "GET /package": {"file": "package.bin"},
        "GET /cut": {"file": "package.bin", "truncate": 1000},
    }}, target)

failures = []


def start(*extra):
    return subprocess.Popen(["/usr/bin/python3", stand_in, "--port", "0", "--scenario", scenario, "--lifetime", "60",
                             "--log", os.path.join(folder, "requests.jsonl"), *extra],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


# A name the scenario uses but no --set gives: the stand-in refuses to start.
refused = start()
try:
    _, error = refused.communicate(timeout=30)
except subprocess.TimeoutExpired:
    refused.kill()
    _, error = refused.communicate()
if refused.returncode == 0 or "${BROKER}" not in error:
    failures.append("unset name: status %s, %r" % (refused.returncode, error[-200:]))

uploads = os.path.join(folder, "uploads")
server = start("--set", "BROKER=1883", "--save-uploads", uploads)
try:
    port = int(server.stdout.readline())

    def ask(method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        connection.request(method, path, body=body, headers=headers or {})
        answer = connection.getresponse()
        text = answer.read().decode()
        connection.close()
        return text

    where = json.loads(ask("GET", "/base/where"))
    if where != {"broker": "127.0.0.1:1883", "self": "http://127.0.0.1:%d/n" % port}:
        failures.append("substitution: %r" % where)
    cases = [  # (body, answer): the body-matched list in turn, the plain route for other bodies
        ('{"code":"1","x":"a"}', "first"), ('{"code":"2"}', "plain"), ('{"code":"1"}', "rest"), ('{"code":"1"}', "rest"),
        ("", "plain"),
    ]
    for body, expected in cases:
        got = ask("POST", "/node/ask", body.encode())
        if got != expected:
            failures.append("POST %r answered %r, not %r" % (body, got, expected))
    payload = b"\x00\x01payload\xff"
    multipart = b"--B\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n" + payload + b"--B--\r\n"
    count = ask("POST", "/up", multipart, {"Content-Type": "multipart/form-data; boundary=B"})
    saved = os.path.join(uploads, "1.bin")
    if count != str(len(payload)) or not os.path.exists(saved) or open(saved, "rb").read() != payload:
        failures.append("upload: count %r, kept %r" % (count, open(saved, "rb").read() if os.path.exists(saved) else None))
    logged = [json.loads(line) for line in open(os.path.join(folder, "requests.jsonl"))]
    if logged[-1].get("payloadFile") != saved:
        failures.append("the upload's log line names %r" % logged[-1].get("payloadFile"))
    def fetch(method, path):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        connection.request(method, path)
        answer = connection.getresponse()
        length = answer.getheader("Content-Length")
        try:
            body = answer.read()
        except http.client.IncompleteRead as cut:
            body = cut.partial
        connection.close()
        return length, body

    length, body = fetch("GET", "/n/package")
    if length != str(len(package)) or body != package:
        failures.append("file: Content-Length %r, %d bytes, equal %s" % (length, len(body), body == package))
    length, body = fetch("GET", "/n/cut")
    if length != str(len(package)) or body != package[:1000]:
        failures.append("truncated file: Content-Length %r, %d bytes" % (length, len(body)))
finally:
    server.terminate()
    server.wait(timeout=10)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
