#!/usr/bin/python3
"""Loopback HTTP(S) test peer. Binds 127.0.0.1, prints the port, logs each request as a JSON line.

Behaviour comes from path segments of the form key=value (percent-decoded); the last other
segment names a file under --root that becomes the body when it exists:
  status=N          answer status (default 200)
  body=TEXT         body text (default: the file, else "ok")
  len=N|none        announced Content-Length (default: the real length); none closes after the body
  send=N            send only N body bytes, then close
  chunked=1         chunked transfer encoding, no length
  disp=TEXT         Content-Disposition value
  range=confirm|noconfirm|lower   honour "Range: bytes=N-" with 206 (confirm adds x-korvel-range-request)
  stall=S           stop for S seconds after half of the body
  never=S           read the request, answer nothing for S seconds, close
Every wait is bounded; the peer exits after --lifetime seconds.
"""
import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Peers"))
from loopback_server import LoopbackServer  # noqa: E402

MAX_WAIT = 400.0


def options_of(path):
    options, names = {}, []
    for segment in path.split("?", 1)[0].split("/"):
        if not segment:
            continue
        if "=" in segment:
            key, value = segment.split("=", 1)
            options[key] = urllib.parse.unquote(value)
        else:
            names.append(urllib.parse.unquote(segment))
    return options, names


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "peer"
    sys_version = ""

    def log_message(self, *args):
        pass

    def log_request_line(self):
        # The body is read whole: closing with unread bytes would reset the connection.
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        record = {"time": time.time(), "method": self.command, "path": self.path,
                  "version": self.request_version, "port": self.client_address[1],
                  "headers": [[k, v] for k, v in self.headers.items()],
                  "body": body.decode("utf-8", "replace")}
        with self.server.log_lock, open(self.server.log_path, "a") as log:
            log.write(json.dumps(record) + "\n")

    def do_GET(self):
        self.log_request_line()
        options, names = options_of(self.path)
        if "never" in options:
            time.sleep(min(float(options["never"]), MAX_WAIT))
            self.close_connection = True
            return
        body = None
        if "body" in options:
            body = options["body"].encode()
        elif names and self.server.root:
            candidate = os.path.join(self.server.root, os.path.basename(names[-1]))
            if os.path.isfile(candidate):
                body = candidate
        if body is None:
            body = b"ok"
        total = os.path.getsize(body) if isinstance(body, str) else len(body)
        status = int(options.get("status", "200"))
        offset = 0
        extra = []
        rng = self.headers.get("Range")
        mode = options.get("range")
        if rng and mode and rng.startswith("bytes=") and rng.endswith("-"):
            offset = min(int(rng[6:-1]), total)
            status = 206
            extra.append(("Content-Range", "bytes %d-%d/%d" % (offset, total - 1, total)))
            if mode == "confirm":
                extra.append(("x-korvel-range-request", "TRUE"))
            elif mode == "lower":
                extra.append(("x-korvel-range-request", "true"))
        length = total - offset
        self.send_response(status)
        for key, value in extra:
            self.send_header(key, value)
        if "disp" in options:
            self.send_header("Content-Disposition", options["disp"])
        chunked = options.get("chunked") == "1"
        announced = options.get("len")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif announced == "none":
            self.close_connection = True
        else:
            self.send_header("Content-Length", announced if announced is not None else str(length))
        if self.close_connection or chunked or "send" in options:
            self.send_header("Connection", "close")
        self.end_headers()
        limit = int(options.get("send", length))
        stall = min(float(options.get("stall", "0")), MAX_WAIT)
        self.send_body(body, offset, min(limit, length), chunked, stall)
        self.close_connection = True
        if announced == "none" and isinstance(self.connection, ssl.SSLSocket):
            # The body ends with the connection: close TLS properly so the end is not a truncation.
            try:
                self.connection.unwrap()
            except (ssl.SSLError, OSError):
                pass

    def send_body(self, body, offset, count, chunked, stall):
        def pieces():
            if isinstance(body, bytes):
                data = body[offset:offset + count]
                half = len(data) // 2
                yield data[:half]
                yield data[half:]
            else:
                with open(body, "rb") as source:
                    source.seek(offset)
                    left = count
                    while left > 0:
                        data = source.read(min(left, 1 << 20))
                        if not data:
                            break
                        left -= len(data)
                        yield data
        sent, stalled = 0, False
        for piece in pieces():
            if stall and not stalled and sent >= count // 2:
                self.wfile.flush()
                time.sleep(stall)
                stalled = True
            if not piece:
                continue
            if chunked:
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            else:
                self.wfile.write(piece)
            sent += len(piece)
        if chunked:
            self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()

    do_POST = do_GET
    do_PUT = do_GET
    do_DELETE = do_GET


Server = LoopbackServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", action="store_true")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--root", default="")
    parser.add_argument("--log", default=os.devnull)
    parser.add_argument("--lifetime", type=float, default=600)
    args = parser.parse_args()
    context = None
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    server = Server(context, ("127.0.0.1", args.port), Handler)
    server.root = args.root
    server.log_path = args.log
    server.log_lock = threading.Lock()
    print(server.server_address[1], flush=True)
    timer = threading.Timer(min(args.lifetime, 3600), lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    server.serve_forever(poll_interval=0.2)


if __name__ == "__main__":
    main()
