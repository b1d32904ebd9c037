#!/usr/bin/python3
"""Scripted stand-in for the management server's communication node, on loopback only.

Binds 127.0.0.1 (port 0 by default), prints the port on its first line, and answers every request
from a scenario (JSON, see Tests/Peers/scenarios/): a list of answers per "METHOD /path", used in
turn (the last one repeats). A key matches when the request's path (without query) equals it or
ends with it, so "POST /CommunicationNodeV2/register" serves any base path; the longest matching key
wins. A key "METHOD /path | TEXT" matches only a request whose body holds TEXT, and wins over the
plain key of the same path (one endpoint answering by what is asked, as "/processMessage" does by
action code; more texts below). Each "${NAME}" in the scenario text is replaced by the value of --set NAME=VALUE before
the text is read (ports known only at run time); "${PORT}" is the stand-in's own port. Without --scenario the default scenario (scenarios/default.json) serves every endpoint of the
node, so the stand-in can run by hand:

    /usr/bin/python3 Tests/Peers/management_server.py --log /tmp/requests.jsonl

An answer is an object:
  status        HTTP status (200)
  headers       [[name, value], ...] sent in this order (or an object of names and values)
  json          a JSON value sent compact as the body (Content-Type application/json)
  text          a text body
  file          a file (relative to the scenario's folder) as the body
  jsonPadded    N: a JSON object {"status": "true", "pad": "aaa..."} of exactly N bytes
  headerPad     N: one extra header "X-Pad" whose value has N bytes
  delay         seconds to wait before answering (bounded)
  close         true: close the connection without answering
  uploadCount   true: the body is the decimal size of the uploaded payload
  closeAfter    true: "Connection: close" and close after the answer (else the connection stays open)
  truncate      N: the headers announce the whole body, N bytes of it are sent, then the connection closes
  hold          seconds to hold the answer (bounded), or until the next phase starts; logged at once as
                {"event": "held", "answer", "time", "connection"}
  accepted      whether the server takes a posted message or file in with this answer (default: a whole
                answer with status 200, no text, and "result" 0 when it is a JSON object with a
                "result"); logged in the request's line as "accepted"
  identity      true: the answer is made for the agent that asks. A request body (JSON) with "hwHash" names
                the agent by that hash: a hash not seen before gets a new GUID and token (a registration),
                one seen before the ones it got then; a body with only "guid" names the agent that holds
                it. Every "$[GUID]" and "$[TOKEN]" in the answer's text becomes the agent's GUID and token
                (the request's own "guid" and "" for an agent the stand-in does not know), and the
                request's line holds "agent", the agent's number (1, 2, ... in the order of registration)

A key "METHOD PATH | TEXT [| TEXT...]" matches only a request whose body holds every TEXT and wins over
the bare path. "phases" maps a name to {"routes": {...}}: a request to /__stand-in/phase/NAME (logged as
{"event": "phase", "phase", "known"}) replaces the answer lists of those keys, starting each from its first
answer again, and lets every held answer go out.

Every request becomes one JSON line in --log: method, target, ordered headers, body (text, with
undecodable bytes escaped; left out with --no-body-text), bodyLength, requestLength (request line, headers and
body), connection (a number per TCP connection, TLS or not) and requestOnConnection, the answer given
("METHOD path #index" or "default") and responseLength (the bytes of the answer: status line, headers and
body as sent; 0 for a connection closed without an answer). An upload's line also holds "parameters" (Base64-decoded header value) and
"payloadSha256" of the payload, cut between the first CRLFCRLF and the last boundary + "--" (with
--save-uploads, the payload itself is kept in that folder and named in the line as "payloadFile").
With --log-answers, a line {"event": "answered", "answer", "time", "connection"} follows each answer once
it is sent (so a test can act right after an answer went out). Bodies are read up to --max-body bytes
(64 MiB unless told). Every wait is bounded; the process ends after --lifetime seconds.

With --state FILE the stand-in keeps what it must remember across a restart on the same --port: the agents
(hash, GUID, token, number), the position in each answer list, the phases switched to, and the last
connection and upload numbers. The file is read at start when it exists, written whenever the agents or a
list position change, and at exit (SIGTERM, SIGINT, the end of --lifetime).
"""
import argparse
import base64
import hashlib
import http.server
import json
import os
import re
import secrets
import signal
import socket
import ssl
import sys
import threading
import time
import uuid

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback_server import LoopbackServer  # noqa: E402

MAX_WAIT = 300.0
# The longest --lifetime: a fleet run idles for an hour between its start-up and its outage.
MAX_LIFETIME = 6 * 3600.0
CONTROL_PATH = "/__stand-in/phase/"
MAX_BODY = 64 * 1024 * 1024
SOCKET_TIMEOUT = 60.0
HERE = os.path.dirname(os.path.abspath(__file__))


def substitute(text, settings):
    """Replaces each "${NAME}" of the scenario text by its --set value; a name left unset is an error."""
    def value(match):
        name = match.group(1)
        if name not in settings:
            raise ValueError("scenario names ${%s}, which no --set gives" % name)
        return settings[name]
    return re.sub(r"\$\{([A-Za-z_][A-Za-z0-9_]*)\}", value, text)


def load_scenario(path, settings=None):
    with open(path, "r", encoding="utf-8") as source:
        scenario = json.loads(substitute(source.read(), settings or {}))
    if not isinstance(scenario.get("routes"), dict):
        raise ValueError("scenario needs an object 'routes'")
    return scenario


class Routes:
    """The answers of a scenario, each list used in turn. A key "METHOD PATH | TEXT | TEXT" also asks
    that the request body holds every TEXT; such a key wins over the bare path. A phase (scenario
    "phases") replaces the answer lists of its keys, starting them again from their first answer."""

    def __init__(self, scenario, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.routes = {}
        self.used = {}
        self.add(scenario["routes"])
        self.phases = scenario.get("phases", {})
        self.fallback = scenario.get("default", {"status": 404, "text": "no route"})
        self.release = threading.Event()
        self.switched = []
        # Called (under no lock of this object) when a list position moved; the saved state follows.
        self.on_change = lambda: None

    def add(self, routes):
        for key, answers in routes.items():
            head, *texts = [part.strip() for part in key.split(" | ")]
            method, _, path = head.partition(" ")
            if isinstance(answers, dict):
                answers = [answers]
            self.routes[(method.upper(), path, tuple(texts))] = answers
            self.used[(method.upper(), path, tuple(texts))] = 0

    def switch(self, phase):
        """Moves to a phase of the scenario; held answers go out. False for an unknown phase."""
        if phase not in self.phases:
            return False
        with self.lock:
            self.add(self.phases[phase].get("routes", {}))
            self.switched.append(phase)
            released, self.release = self.release, threading.Event()
        released.set()
        self.on_change()
        return True

    @staticmethod
    def label(key):
        return " ".join([key[0], key[1]] + ["| " + t for t in key[2]])

    def positions(self):
        """The phases switched to and each list's position, as the saved state keeps them."""
        with self.lock:
            return {"phases": list(self.switched),
                    "positions": {self.label(key): used for key, used in self.used.items() if used}}

    def restore(self, saved):
        """Switches to the saved phases again, then puts each list at its saved position."""
        for phase in saved.get("phases", []):
            if phase in self.phases:
                with self.lock:
                    self.add(self.phases[phase].get("routes", {}))
                    self.switched.append(phase)
        positions = saved.get("positions", {})
        with self.lock:
            for key in self.used:
                self.used[key] = int(positions.get(self.label(key), 0))

    def next_answer(self, method, target, body=b""):
        path = target.split("?", 1)[0]
        text = body.decode("utf-8", errors="backslashreplace")
        best = None
        for (m, p, texts) in self.routes:
            if m == method and (path == p or path.endswith(p)) and all(t in text for t in texts):
                if best is None or (len(p), len(texts)) > (len(best[1]), len(best[2])):
                    best = (m, p, texts)
        if best is None:
            return self.fallback, "default", self.release
        with self.lock:
            answers = self.routes[best]
            index = min(self.used[best], len(answers) - 1)
            # The position is kept only as far as it changes the answer: the last one repeats.
            moved = self.used[best] < len(answers)
            self.used[best] = min(self.used[best] + 1, len(answers))
            result = answers[index], "%s #%d" % (self.label(best), index), self.release
        if moved:
            self.on_change()
        return result


class Agents:
    """The agents the stand-in registered: one GUID and token per hardware hash, numbered 1, 2, ... in
    the order of their first registration."""

    def __init__(self, saved=None):
        self.lock = threading.Lock()
        self.by_hash = {}
        for entry in saved or []:
            self.by_hash[entry["hwHash"]] = dict(entry)
        self.on_change = lambda: None

    def saved(self):
        with self.lock:
            return sorted((dict(entry) for entry in self.by_hash.values()), key=lambda e: e["number"])

    def of_request(self, body):
        """The agent a request names (see "identity" above): a dict with "number", "guid" and "token",
        or None when the body names none the stand-in knows."""
        try:
            value = json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            return None
        if not isinstance(value, dict):
            return None
        hw_hash, guid = value.get("hwHash"), value.get("guid")
        created = False
        with self.lock:
            if isinstance(hw_hash, str) and hw_hash:
                agent = self.by_hash.get(hw_hash)
                if agent is None:
                    agent = {"hwHash": hw_hash, "number": len(self.by_hash) + 1, "guid": str(uuid.uuid4()),
                             "token": "token-" + secrets.token_hex(12)}
                    self.by_hash[hw_hash] = agent
                    created = True
            elif isinstance(guid, str) and guid:
                agent = next((a for a in self.by_hash.values() if a["guid"] == guid), None)
                if agent is None:
                    return {"number": None, "guid": guid, "token": ""}
            else:
                return None
            agent = dict(agent)
        if created:
            self.on_change()
        return agent


class State:
    """The --state file: the agents, the answer lists' positions and phases, the last connection and
    upload numbers. Written through a temporary file and a rename, so a reader never sees half of it."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.server = None

    def load(self):
        if not self.path or not os.path.exists(self.path):
            return {}
        with open(self.path, "r", encoding="utf-8") as source:
            return json.load(source)

    def save(self):
        if not self.path or self.server is None:
            return
        server = self.server
        with self.lock:
            with server.log_lock:
                counters = {"connections": server.connection_count, "saved": server.saved}
            document = {"agents": server.agents.saved(), "routes": server.routes.positions(), **counters}
            temporary = self.path + ".tmp"
            with open(temporary, "w", encoding="utf-8") as target:
                json.dump(document, target, indent=1)
            os.replace(temporary, self.path)


class FileBody:
    """A file answered as the body: its size up front, its bytes sent in pieces."""
    PIECE = 1 << 20

    def __init__(self, path):
        self.path = path
        self.size = os.path.getsize(path)
        self.limit = self.size

    def __len__(self):
        return self.limit

    def __bool__(self):
        return self.size > 0

    def __getitem__(self, cut):
        """Only payload[:n], for "truncate": the first n bytes."""
        self.limit = min(self.size, max(0, cut.stop))
        return self

    def send(self, out):
        left = self.limit
        with open(self.path, "rb") as source:
            while left > 0:
                piece = source.read(min(self.PIECE, left))
                if not piece:
                    break
                out.write(piece)
                left -= len(piece)


def accepts(spec):
    """Whether the server takes the posted message or file in with this answer: "accepted" when the
    answer says so; else a whole answer with status 200 that is not a text, and when it is a JSON
    object with "result", that result is 0."""
    if "accepted" in spec:
        return bool(spec["accepted"])
    if int(spec.get("status", 200)) != 200 or spec.get("close") or "truncate" in spec or "text" in spec:
        return False
    value = spec.get("json")
    return not isinstance(value, dict) or "result" not in value or str(value["result"]) == "0"


def multipart_fields(body):
    """The boundary is the body's first line; the payload lies between the first CRLFCRLF and the
    last boundary followed by "--"."""
    first_line = body.split(b"\r\n", 1)[0]
    start = body.find(b"\r\n\r\n")
    end = body.rfind(first_line + b"--")
    if not first_line or start < 0 or end < 0 or end < start + 4:
        return None
    return body[start + 4:end]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "management-stand-in"
    sys_version = ""

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        self.connection.settimeout(SOCKET_TIMEOUT)
        with self.server.log_lock:
            self.server.connection_count += 1
            self.connection_number = self.server.connection_count
        self.requests_here = 0

    def read_body(self):
        length = self.headers.get("Content-Length")
        if length is None:
            return b""
        count = min(int(length), self.server.max_body)
        data = bytearray()
        while len(data) < count:
            piece = self.rfile.read(count - len(data))
            if not piece:
                break
            data += piece
        return bytes(data)

    def record(self, body, answer, spec=None, response_length=0, agent=None):
        self.requests_here += 1
        headers = [[k, v] for k, v in self.headers.items()]
        # The request as it came: its line, each header line, the blank line, the body.
        request_length = len(self.raw_requestline) + sum(len(k) + len(v) + 4 for k, v in headers) + 2 + len(body)
        entry = {"time": time.time(), "method": self.command, "target": self.path,
                 "version": self.request_version, "connection": self.connection_number,
                 "requestOnConnection": self.requests_here, "headers": headers,
                 "bodyLength": len(body), "requestLength": request_length, "answer": answer,
                 "responseLength": response_length, "accepted": accepts(spec or {})}
        if agent is not None:
            entry["agent"] = agent["number"]
        if self.server.body_text:
            entry["body"] = body.decode("utf-8", errors="backslashreplace")
        parameters = self.headers.get("parameters")
        if parameters is not None:
            try:
                entry["parameters"] = base64.b64decode(parameters).decode("utf-8", errors="backslashreplace")
            except (ValueError, TypeError):
                entry["parameters"] = None
        content_type = self.headers.get("Content-Type", "")
        if content_type.startswith("multipart/form-data"):
            payload = multipart_fields(body)
            if payload is not None:
                entry["payloadSha256"] = hashlib.sha256(payload).hexdigest()
                entry["payloadLength"] = len(payload)
                if self.server.save_uploads:
                    entry["payloadFile"] = self.save_payload(payload)
        self.log_event(entry)
        return entry

    def save_payload(self, payload):
        """Keeps an upload's payload as <number>.bin in the --save-uploads folder; returns its path."""
        with self.server.log_lock:
            self.server.saved += 1
            path = os.path.join(self.server.save_uploads, "%d.bin" % self.server.saved)
        with open(path, "wb") as target:
            target.write(payload)
        return path

    def payload_of(self, spec, body):
        """The answer's body and content type."""
        if "json" in spec:
            return json.dumps(spec["json"], separators=(",", ":")).encode(), "application/json"
        if "text" in spec:
            return spec["text"].encode(), "text/plain"
        if "file" in spec:
            # Sent from the file in pieces (a package may be hundreds of megabytes).
            return FileBody(os.path.join(self.server.scenario_folder, spec["file"])), "application/octet-stream"
        if "jsonPadded" in spec:
            size = int(spec["jsonPadded"])
            shell = b'{"status":"true","pad":""}'
            return shell[:-2] + b"a" * max(0, size - len(shell)) + b'"}', "application/json"
        if spec.get("uploadCount"):
            payload = multipart_fields(body) if self.headers.get("Content-Type", "").startswith(
                "multipart/form-data") else None
            return str(len(payload) if payload is not None else 0).encode(), "text/plain"
        return b"", None

    def head_of(self, spec, status, content_type, payload):
        """The status line and headers, as bytes."""
        lines = ["%s %d %s" % (self.protocol_version, status, self.responses.get(status, ("",))[0])]
        headers = spec.get("headers", [])
        if isinstance(headers, dict):
            headers = list(headers.items())
        lines += ["%s: %s" % (name, value) for name, value in headers]
        if "headerPad" in spec:
            lines.append("X-Pad: " + "p" * int(spec["headerPad"]))
        if content_type and payload:
            lines.append("Content-Type: " + content_type)
        if status not in (204, 304) and not (100 <= status < 200):
            lines.append("Content-Length: %d" % len(payload))
        if self.close_connection:
            lines.append("Connection: close")
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")

    def answer(self):
        body = self.read_body()
        if self.path.startswith(CONTROL_PATH):
            self.control(self.path[len(CONTROL_PATH):])
            return
        spec, answer, release = self.server.routes.next_answer(self.command, self.path, body)
        agent = self.server.agents.of_request(body) if spec.get("identity") else None
        # The whole answer is made before the request is logged, so that its line holds the answer's size.
        status = int(spec.get("status", 200))
        payload, content_type = self.payload_of(spec, body)
        if spec.get("identity") and isinstance(payload, bytes):
            for name, value in (("$[GUID]", agent["guid"] if agent else ""), ("$[TOKEN]", agent["token"] if agent else "")):
                payload = payload.replace(name.encode(), value.encode())
        # The connection stays open for another request, so a client that sends two on one
        # connection shows in the log (requestOnConnection 2).
        self.close_connection = bool(spec.get("close") or spec.get("closeAfter", False))
        head = self.head_of(spec, status, content_type, payload)
        if self.command == "HEAD" or status in (204, 304):
            payload = b""
        elif "truncate" in spec:
            # The announced length stays; the connection ends after the first bytes.
            payload = payload[:int(spec["truncate"])]
        response_length = 0 if spec.get("close") else len(head) + len(payload)
        self.record(body, answer, spec, response_length, agent)
        delay = min(float(spec.get("delay", 0)), MAX_WAIT)
        if delay > 0:
            time.sleep(delay)
        if "hold" in spec:
            self.log_event({"event": "held", "time": time.time(), "answer": answer,
                            "connection": self.connection_number})
            release.wait(min(float(spec["hold"]), MAX_WAIT))
        if spec.get("close"):
            return
        if "truncate" in spec:
            self.close_connection = True
        self.wfile.write(head)
        if isinstance(payload, FileBody):
            payload.send(self.wfile)
        else:
            self.wfile.write(payload)
        self.wfile.flush()
        if self.server.log_answers:
            self.log_event({"event": "answered", "time": time.time(), "answer": answer,
                            "connection": self.connection_number})

    def control(self, phase):
        """The test's switch between the phases of the scenario (logged as an event, not a request)."""
        known = self.server.routes.switch(phase)
        self.log_event({"event": "phase", "time": time.time(), "phase": phase, "known": known})
        payload = (b"ok" if known else b"no such phase")
        self.send_response_only(200 if known else 404)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)
        self.wfile.flush()

    def log_event(self, entry):
        with self.server.log_lock, open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ConnectionError, socket.timeout, ssl.SSLError, BrokenPipeError):
            self.close_connection = True

    def do_GET(self):
        self.answer()

    do_POST = do_GET
    do_HEAD = do_GET
    do_PUT = do_GET
    do_DELETE = do_GET


class Server(LoopbackServer):
    def handle_error(self, request, client_address):
        pass


def tls_context(args):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    versions = {"1.2": ssl.TLSVersion.TLSv1_2, "1.3": ssl.TLSVersion.TLSv1_3}
    if args.tls_max:
        context.maximum_version = versions[args.tls_max]
    if args.tls_min:
        context.minimum_version = versions[args.tls_min]
    if args.ciphers:
        context.set_ciphers(args.ciphers)
    return context


def main():
    parser = argparse.ArgumentParser(description="Management-server stand-in (loopback only)")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--scenario", default=os.path.join(HERE, "scenarios", "default.json"))
    parser.add_argument("--log", default=os.devnull)
    parser.add_argument("--tls", action="store_true")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--tls-max", choices=["1.2", "1.3"])
    parser.add_argument("--tls-min", choices=["1.2", "1.3"])
    parser.add_argument("--ciphers", help="OpenSSL cipher list for TLS 1.2 and below")
    parser.add_argument("--lifetime", type=float, default=600)
    parser.add_argument("--max-body", type=int, default=MAX_BODY, help="largest request body read, in bytes")
    parser.add_argument("--no-body-text", action="store_true", help="log no body text (large uploads)")
    parser.add_argument("--save-uploads", metavar="FOLDER",
                        help="keep each upload's payload as FOLDER/<n>.bin (named in its log line as payloadFile)")
    parser.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                        help="replace ${NAME} in the scenario text by VALUE (a port, say)")
    parser.add_argument("--log-answers", action="store_true",
                        help="after each answer is sent, log {\"event\": \"answered\", \"answer\": ...}")
    parser.add_argument("--state", metavar="FILE",
                        help="keep the agents, list positions and phases in FILE across a restart (read at start)")
    args = parser.parse_args()
    if args.tls and not (args.cert and args.key):
        parser.error("--tls needs --cert and --key")
    context = tls_context(args) if args.tls else None
    server = Server(context, ("127.0.0.1", args.port), Handler)
    # ${PORT} is the stand-in's own port (bound before the scenario is read).
    settings = {"PORT": str(server.server_address[1])}
    for item in args.set:
        name, equals, value = item.partition("=")
        if not equals or not name:
            parser.error("--set needs NAME=VALUE")
        settings[name] = value
    server.routes = Routes(load_scenario(args.scenario, settings), os.path.dirname(os.path.abspath(args.scenario)))
    server.scenario_folder = os.path.dirname(os.path.abspath(args.scenario))
    server.log_path = args.log
    server.log_lock = threading.Lock()
    server.log_answers = args.log_answers
    server.max_body = args.max_body
    server.body_text = not args.no_body_text
    server.save_uploads = args.save_uploads
    state = State(args.state)
    try:
        saved = state.load()
    except (OSError, ValueError) as error:
        parser.error("--state %s: %s" % (args.state, error))
    server.saved = int(saved.get("saved", 0))
    server.connection_count = int(saved.get("connections", 0))
    server.agents = Agents(saved.get("agents"))
    server.routes.restore(saved.get("routes", {}))
    if args.save_uploads:
        os.makedirs(args.save_uploads, exist_ok=True)
    state.server = server
    server.agents.on_change = server.routes.on_change = state.save
    state.save()

    def end_of_life():
        state.save()
        os._exit(0)

    def stop(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    print(server.server_address[1], flush=True)
    timer = threading.Timer(min(args.lifetime, MAX_LIFETIME), end_of_life)
    timer.daemon = True
    timer.start()
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    state.save()
    sys.exit(0)


if __name__ == "__main__":
    main()
