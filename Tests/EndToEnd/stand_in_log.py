#!/usr/bin/python3
"""Questions about the management-server stand-in's request log (one JSON object a line), asked by the
end-to-end steps:

    stand_in_log.py LOG posts ROUTE_TEXT        one line per distinct posted message of the route
                                                 (requests whose answer label holds ROUTE_TEXT):
                                                 "<accepted count> <posts> <message text>"; the message
                                                 is the Base64 "message" field, decoded
    stand_in_log.py LOG held                    the decoded message of the post whose answer was held
    stand_in_log.py LOG count ROUTE_TEXT        how many requests the route got
    stand_in_log.py LOG results PRODUCT         the decoded message of each task result ("actionCode" 2)
                                                 of that product posted to "/processMessage", one a line
    stand_in_log.py LOG uploads                 "<accepted count> <sha256>" per distinct upload payload
    stand_in_log.py LOG first-register          the body of the first "/register" request
    stand_in_log.py LOG register-bodies         the bodies of every "/register" request, one a line
    stand_in_log.py LOG wait EVENT_OR_TEXT N S  waits up to S seconds until N lines hold the text
    stand_in_log.py LOG wait-answer TEXT N S    waits up to S seconds until N requests got an answer
                                                 whose label holds TEXT
"""
import base64
import json
import sys
import time


def entries(path):
    try:
        with open(path, "r", encoding="utf-8") as log:
            lines = log.readlines()
    except FileNotFoundError:
        return []
    result = []
    for line in lines:
        line = line.strip()
        if not line:
            continue
        try:
            result.append(json.loads(line))
        except ValueError:
            continue  # a line still being written
    return result


def message_of(entry):
    try:
        body = json.loads(entry.get("body", ""))
        return base64.b64decode(body.get("message", "")).decode("utf-8", errors="backslashreplace")
    except (ValueError, TypeError, AttributeError):
        return None


def compact(text):
    """A JSON body on one line, its keys in their order (a body that is no JSON as it is)."""
    try:
        return json.dumps(json.loads(text), separators=(",", ":"))
    except ValueError:
        return text


def posts(path, route):
    counts = {}
    order = []
    for entry in entries(path):
        if "event" in entry or route not in entry.get("answer", ""):
            continue
        message = message_of(entry)
        if message is None:
            continue  # a body cut short never reached the server whole
        if message not in counts:
            counts[message] = [0, 0]
            order.append(message)
        counts[message][1] += 1
        if entry.get("accepted"):
            counts[message][0] += 1
    return [(counts[m][0], counts[m][1], m) for m in order]


def main():
    path, question = sys.argv[1], sys.argv[2]
    if question == "posts":
        for accepted, total, message in posts(path, sys.argv[3]):
            print(accepted, total, message)
    elif question == "held":
        log = entries(path)
        held = [e for e in log if e.get("event") == "held"]
        if not held:
            return 1
        # The request line comes before its "held" event on the same connection.
        for entry in reversed(log[:log.index(held[-1])]):
            if "event" not in entry and entry.get("connection") == held[-1]["connection"]:
                print(message_of(entry))
                return 0
        return 1
    elif question == "results":
        for entry in entries(path):
            try:
                body = json.loads(entry.get("body") or "")
            except ValueError:
                continue
            if entry.get("method") != "POST" or not entry.get("target", "").endswith("/processMessage"):
                continue
            if str(body.get("applicationCode")) != sys.argv[3] or str(body.get("actionCode")) != "2":
                continue
            print(message_of(entry))
    elif question == "count":
        print(sum(1 for e in entries(path) if "event" not in e and sys.argv[3] in e.get("answer", "")))
    elif question == "uploads":
        counts = {}
        for entry in entries(path):
            if "payloadSha256" in entry:
                counts.setdefault(entry["payloadSha256"], 0)
                if entry.get("accepted"):
                    counts[entry["payloadSha256"]] += 1
        for digest, accepted in counts.items():
            print(accepted, digest)
    elif question in ("first-register", "register-bodies"):
        bodies = [compact(e.get("body", "")) for e in entries(path)
                  if "event" not in e and e.get("target", "").split("?")[0].endswith("/register")]
        if not bodies:
            return 1
        print("\n".join(bodies[:1] if question == "first-register" else bodies))
    elif question == "wait-answer":
        text, count, seconds = sys.argv[3], int(sys.argv[4]), min(float(sys.argv[5]), 600)
        deadline = time.monotonic() + seconds
        while sum(1 for e in entries(path) if "event" not in e and text in e.get("answer", "")) < count:
            if time.monotonic() >= deadline:
                return 1
            time.sleep(0.2)
    elif question == "wait":
        text, count, seconds = sys.argv[3], int(sys.argv[4]), min(float(sys.argv[5]), 600)
        deadline = time.monotonic() + seconds
        while True:
            try:
                with open(path, "r", encoding="utf-8") as log:
                    found = sum(1 for line in log if text in line)
            except FileNotFoundError:
                found = 0
            if found >= count:
                return 0
            if time.monotonic() >= deadline:
                return 1
            time.sleep(0.2)
    else:
        print("unknown question " + question, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
