#!/usr/bin/python3
"""Loopback notification-hub test peer: TLS WebSocket on 127.0.0.1, prints its port, then serves
each connection with the next script of the scenario (the last one repeats).

Scenario (JSON, --scenario): {"connections": [[step, ...], ...]}. Steps, in order:
  {"recv": N}                 wait (bounded) for N text frames from the agent
  {"send": TEXT}              one text message (the script writes the 0x1E separators itself)
  {"sendSize": N}             one text message of N bytes ("x" repeated, no separator)
  {"repeat": N, "every": S, "send": TEXT}   N messages, S seconds apart
  {"sleep": S}                wait S seconds (frames keep being read and logged)
  {"waitPing": true}          wait (bounded) until the agent has pinged on this connection
  {"noCloseAnswer": true}     from now on a close frame of the agent is never answered
  {"close": true}             polite close handshake, end of the connection
  {"reset": true}             abort with a TCP reset, end of the connection
A script that runs out holds the connection open (bounded by --lifetime) until the agent leaves.
The peer never pings. Log (--log): one JSON line per event with "time" and "conn": "path" (the
request target), "frame" (text), "ping" (payload hex), "closed", "reset", and "ended" once a connection the
agent left is gone, with "code" (the close code received, 1006 for none) and "agentClosed" (a close frame came).
"""
import argparse
import asyncio
import json
import os
import socket
import ssl
import struct
import sys
import threading
import time

import websockets
import websockets.legacy.server

MAX_WAIT = 120.0


class Peer:
    def __init__(self, scenario, log_path, lifetime):
        self.scripts = scenario.get("connections") or [[]]
        self.log_path = log_path
        self.lifetime = lifetime
        self.count = 0
        self.lock = threading.Lock()

    def log(self, conn, event, **fields):
        record = {"time": time.time(), "conn": conn, "event": event}
        record.update(fields)
        with self.lock, open(self.log_path, "a") as out:
            out.write(json.dumps(record) + "\n")


class HubProtocol(websockets.legacy.server.WebSocketServerProtocol):
    peer = None
    conn = 0
    pinged = None
    no_close_answer = False

    async def pong(self, data=b""):
        self.peer.log(self.conn, "ping", hex=bytes(data).hex())
        if self.pinged is not None:
            self.pinged.set()
        await super().pong(data)

    async def write_close_frame(self, close, data=None):
        if self.no_close_answer:
            await asyncio.sleep(self.peer.lifetime)
            return
        await super().write_close_frame(close, data)


async def serve_connection(peer, ws, frames):
    conn = ws.conn
    steps = peer.scripts[min(conn, len(peer.scripts) - 1)]
    for step in steps:
        if "recv" in step:
            for _ in range(int(step["recv"])):
                await asyncio.wait_for(frames.get(), MAX_WAIT)
        elif "repeat" in step:
            for _ in range(int(step["repeat"])):
                await ws.send(step["send"])
                await asyncio.sleep(min(float(step.get("every", 0)), MAX_WAIT))
        elif "send" in step:
            await ws.send(step["send"])
        elif "sendSize" in step:
            await ws.send("x" * int(step["sendSize"]))
        elif "sleep" in step:
            await asyncio.sleep(min(float(step["sleep"]), MAX_WAIT))
        elif "waitPing" in step:
            await asyncio.wait_for(ws.pinged.wait(), MAX_WAIT)
        elif "noCloseAnswer" in step:
            ws.no_close_answer = True
        elif "close" in step:
            await ws.close()
            peer.log(conn, "closed")
            return
        elif "reset" in step:
            raw = ws.transport.get_extra_info("socket")
            raw.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            ws.transport.abort()
            peer.log(conn, "reset")
            return
    await ws.wait_closed()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--scenario", default="{}")
    parser.add_argument("--log", default=os.devnull)
    parser.add_argument("--lifetime", type=float, default=300)
    args = parser.parse_args()
    peer = Peer(json.loads(args.scenario), args.log, min(args.lifetime, 3600))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)

    async def handler(ws, path):
        with peer.lock:
            ws.conn = peer.count
            peer.count += 1
        ws.pinged = asyncio.Event()
        peer.log(ws.conn, "path", path=path)
        frames = asyncio.Queue()

        async def reader():
            try:
                async for message in ws:
                    text = message if isinstance(message, str) else message.decode("utf-8", "replace")
                    peer.log(ws.conn, "frame", data=text)
                    await frames.put(text)
            except websockets.ConnectionClosed:
                pass
            await ws.wait_closed()
            # The agent's close frame, when it sent one: its code (1006 when the link just dropped).
            peer.log(ws.conn, "ended", code=ws.close_code, agentClosed=ws.close_rcvd is not None)

        task = asyncio.ensure_future(reader())
        try:
            await serve_connection(peer, ws, frames)
        except (websockets.ConnectionClosed, asyncio.TimeoutError, OSError):
            pass
        finally:
            task.cancel()

    class Protocol(HubProtocol):
        pass

    Protocol.peer = peer

    async def run():
        server = await websockets.serve(handler, "127.0.0.1", args.port, ssl=context, ping_interval=None,
                                        create_protocol=Protocol, max_size=None, close_timeout=5)
        port = server.sockets[0].getsockname()[1]
        print(port, flush=True)
        await asyncio.sleep(peer.lifetime)

    threading.Timer(peer.lifetime + 5, lambda: os._exit(0)).start()
    asyncio.run(run())
    os._exit(0)


if __name__ == "__main__":
    main()
