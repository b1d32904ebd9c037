#!/usr/bin/python3
"""Stand-in for the workstation agent's local API: HTTP on 127.0.0.1 only, POST /api/v1/commands with
{"commandCode", "content"}.

Binds 127.0.0.1 (port 0 by default), prints the port on its first line, and answers each command from
a script (--script FILE, JSON): an object mapping a command code to a list of answers used in turn
(the last one repeats); the key "*" serves every code the script does not name. An answer is an
object:
  status   HTTP status (200)
  body     text body ("")
  silent   seconds (bounded): read the request, answer nothing, then close the connection
Without a script, or for a code neither named nor covered by "*", the stand-in answers as the agent
does: 200 with an empty body to "SetMessagingConfiguration" and "DeleteMessagingConfiguration", 404
with "COMMAND_NOT_FOUND" to any other code. Another method or path gets 404 "no route".

Every request becomes one JSON line in --log: time, method, path, body (the parsed JSON, or the text
when it is not JSON) and answer ("CODE #index", "default" or "no route"). Bodies are read up to 1 MiB;
every wait is bounded and the process ends after --lifetime seconds.
"""
import argparse
import http.server
import json
import os
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback_server import LoopbackServer  # noqa: E402

COMMANDS_PATH = "/api/v1/commands"
KNOWN_COMMANDS = ("SetMessagingConfiguration", "DeleteMessagingConfiguration")
MAX_BODY = 1024 * 1024
MAX_WAIT = 120.0
SOCKET_TIMEOUT = 30.0


class Script:
    """The scripted answers per command code, each list used in turn; the last one repeats."""

    def __init__(self, answers):
        if not isinstance(answers, dict):
            raise ValueError("the script is an object of command codes")
        self.answers = {code: (value if isinstance(value, list) else [value]) for code, value in answers.items()}
        for code, values in self.answers.items():
            if not values or not all(isinstance(value, dict) for value in values):
                raise ValueError("the answers of %r are not a list of objects" % code)
        self.used = {code: 0 for code in self.answers}
        self.lock = threading.Lock()

    def next(self, code):
        """(answer, name) for the command code; None as the answer when the script has none."""
        key = code if code in self.answers else "*" if "*" in self.answers else None
        if key is None:
            return None, "default"
        with self.lock:
            index = min(self.used[key], len(self.answers[key]) - 1)
            self.used[key] += 1
        return self.answers[key][index], "%s #%d" % (key, index)


def default_answer(code):
    if code in KNOWN_COMMANDS:
        return {"status": 200, "body": ""}
    return {"status": 404, "body": "COMMAND_NOT_FOUND"}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "workstation-api"
    sys_version = ""
    timeout = SOCKET_TIMEOUT

    def log_message(self, *args):
        pass

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > MAX_BODY:
            raise ValueError("body of %d bytes" % length)
        return self.rfile.read(length) if length > 0 else b""

    def record(self, body, answer):
        text = body.decode("utf-8", "replace")
        try:
            logged = json.loads(text)
        except ValueError:
            logged = text
        line = {"time": time.time(), "method": self.command, "path": self.path, "body": logged, "answer": answer}
        with self.server.log_lock, open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(line) + "\n")
        return logged

    def send(self, status, text):
        payload = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def handle_any(self):
        try:
            body = self.read_body()
        except ValueError:
            self.close_connection = True
            self.send(413, "too large")
            return
        if self.command != "POST" or self.path.split("?", 1)[0] != COMMANDS_PATH:
            self.record(body, "no route")
            self.send(404, "no route")
            return
        try:
            code = json.loads(body.decode("utf-8")).get("commandCode")
        except (ValueError, AttributeError):
            code = None
        answer, name = self.server.script.next(code) if isinstance(code, str) else (None, "default")
        if answer is None:
            answer = default_answer(code)
        self.record(body, name)
        if "silent" in answer:
            time.sleep(min(float(answer["silent"]), MAX_WAIT))
            self.close_connection = True
            return
        self.send(int(answer.get("status", 200)), str(answer.get("body", "")))

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--log", required=True)
    parser.add_argument("--script")
    parser.add_argument("--lifetime", type=float, default=600.0)
    options = parser.parse_args()
    answers = {}
    if options.script:
        with open(options.script, "r", encoding="utf-8") as source:
            answers = json.load(source)
    server = LoopbackServer(None, ("127.0.0.1", options.port), Handler)
    server.script = Script(answers)
    server.log_path = options.log
    server.log_lock = threading.Lock()
    print(server.server_address[1], flush=True)
    timer = threading.Timer(min(options.lifetime, 3600.0), server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever()


if __name__ == "__main__":
    main()
