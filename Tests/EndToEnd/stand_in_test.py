#!/usr/bin/python3
"""The stand-in's scenario features that the end-to-end runs rely on, against the real stand-in on
loopback: "${NAME}" replaced by --set values and "${PORT}" by its own port, a name without a value
refused at start, routes matched by a text of the request body (winning over the plain route of the
same path, each list used in turn), upload payloads kept with --save-uploads, a file answered as the
body (larger than one piece of its sending, whole or cut by "truncate"), the request and answer sizes
on each log line, one GUID and token per hardware hash, and the state kept across a restart on the
same port (--state).
Usage: stand_in_test.py STAND_IN  (its files go to a folder below $KORVEL_ROOT, or below /tmp)"""
import http.client
import json
import os
import signal
import socket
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

# Sizes: what the log line says against the bytes that crossed the socket, for a whole answer, a
# HEAD (headers only), a truncated body and a connection closed without an answer.
sized = os.path.join(folder, "sized.json")
with open(sized, "w", encoding="utf-8") as target:
    json.dump({"routes": {
        "POST /json": {"json": {"a": "b" * 300}, "headers": [["X-One", "1"]], "closeAfter": True},
        "HEAD /head": {"headers": [["Content-Disposition", "attachment; size=12"]], "closeAfter": True},
        "GET /cut": {"text": "0123456789", "truncate": 4},
        "GET /gone": {"close": True},
        "POST /register": {"identity": True, "closeAfter": True,
                           "json": {"guid": "$[GUID]", "token": "$[TOKEN]", "topic": "agents/$[GUID]/tasks"}},
        "POST /enroll": {"identity": True, "closeAfter": True, "json": {"metaData": "{\"topic\":\"t/$[GUID]\"}"}},
        "GET /list": [{"text": "one", "closeAfter": True}, {"text": "two", "closeAfter": True},
                      {"text": "three", "closeAfter": True}],
    }, "phases": {"later": {"routes": {"GET /late": {"text": "late", "closeAfter": True}}}}}, target)
state_file = os.path.join(folder, "state.json")
log_file = os.path.join(folder, "sized.jsonl")


def start_sized(port):
    process = subprocess.Popen(["/usr/bin/python3", stand_in, "--port", str(port), "--scenario", sized, "--lifetime",
                                "60", "--log", log_file, "--state", state_file],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return process, int(process.stdout.readline())


def raw(port, request):
    """Sends the request bytes as they are; the answer's bytes until the stand-in closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
        connection.sendall(request)
        received = b""
        while True:
            piece = connection.recv(65536)
            if not piece:
                return received
            received += piece


def post(port, path, value):
    body = json.dumps(value).encode()
    return raw(port, b"POST %s HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % (path.encode(), len(body)) + body)


def body_of(answer):
    return json.loads(answer.split(b"\r\n\r\n", 1)[1])


def lines():
    return [json.loads(line) for line in open(log_file)]


server, port = start_sized(0)
try:
    requests = [  # (request bytes, bytes the answer must have: None for "as received")
        (b"POST /n/json HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", None),
        (b"HEAD /n/head HTTP/1.1\r\nHost: x\r\n\r\n", None),
        (b"GET /n/cut HTTP/1.1\r\nHost: x\r\n\r\n", None),
        (b"GET /n/gone HTTP/1.1\r\nHost: x\r\nX-Long: " + b"y" * 100 + b"\r\n\r\n", 0),
    ]
    for request, size in requests:
        answer = raw(port, request)
        entry = lines()[-1]
        if entry["requestLength"] != len(request) or entry["responseLength"] != (len(answer) if size is None else size):
            failures.append("sizes of %r: logged %d/%d, crossed %d/%d" % (
                request[:20], entry["requestLength"], entry["responseLength"], len(request), len(answer)))
    # One GUID and token per hardware hash, the same ones for a hash seen before; an enrollment names
    # the agent by its GUID.
    first = body_of(post(port, "/n/register", {"hwHash": "aaaa", "firstInventory": {}}))
    second = body_of(post(port, "/n/register", {"hwHash": "bbbb"}))
    again = body_of(post(port, "/n/register", {"hwHash": "aaaa", "guid": first["guid"], "token": first["token"]}))
    numbers = [entry.get("agent") for entry in lines()[-3:]]
    if (first["guid"] == second["guid"] or first["token"] == second["token"] or again != first or numbers != [1, 2, 1]
            or first["topic"] != "agents/%s/tasks" % first["guid"] or len(first["guid"]) != 36 or not first["token"]):
        failures.append("identities: %r %r %r, numbers %r" % (first, second, again, numbers))
    enrolled = json.loads(body_of(post(port, "/n/enroll", {"guid": second["guid"], "sufix": "x"}))["metaData"])
    stranger = json.loads(body_of(post(port, "/n/enroll", {"guid": "not-registered"}))["metaData"])
    if enrolled != {"topic": "t/" + second["guid"]} or stranger != {"topic": "t/not-registered"}:
        failures.append("enrollment topics: %r %r" % (enrolled, stranger))
    list_answer = raw(port, b"GET /n/list HTTP/1.1\r\nHost: x\r\n\r\n")
    if not list_answer.endswith(b"one"):
        failures.append("list: %r" % list_answer)
    raw(port, b"GET /__stand-in/phase/later HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    last_connection = lines()[-1].get("connection") or lines()[-2]["connection"]
    # Written on change: a SIGKILL loses none of it.
    saved = json.load(open(state_file))
    if [agent["guid"] for agent in saved["agents"]] != [first["guid"], second["guid"]]:
        failures.append("state after the registrations: %r" % saved)
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=10)
    # The same port again, with the saved state: the same agents, the list and the phase go on, the
    # connection numbers continue.
    server, again_port = start_sized(port)
    if again_port != port:
        failures.append("restarted on port %d, not %d" % (again_port, port))
    back = body_of(post(port, "/n/register", {"hwHash": "bbbb", "guid": second["guid"], "token": second["token"]}))
    third = body_of(post(port, "/n/register", {"hwHash": "cccc"}))
    after = lines()[-2:]
    if back != second or third["guid"] in (first["guid"], second["guid"]) or [e["agent"] for e in after] != [2, 3]:
        failures.append("identities after the restart: %r %r, numbers %r" % (back, third, [e.get("agent") for e in after]))
    if after[0]["connection"] <= last_connection:
        failures.append("connection numbers started again: %d after %d" % (after[0]["connection"], last_connection))
    for path, text in (("/n/list", b"two"), ("/n/late", b"late")):
        got = raw(port, b"GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % path.encode())
        if not got.endswith(text):
            failures.append("after the restart %s answered %r" % (path, got[-40:]))
finally:
    server.terminate()
    server.wait(timeout=10)
# Also a state that is not JSON is refused at start.
with open(state_file, "w") as target:
    target.write("{half")
broken = subprocess.run(["/usr/bin/python3", stand_in, "--scenario", sized, "--state", state_file, "--lifetime", "5"],
                        capture_output=True, text=True, timeout=30)
if broken.returncode == 0 or "--state" not in broken.stderr:
    failures.append("a broken state file: status %d, %r" % (broken.returncode, broken.stderr[-200:]))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
