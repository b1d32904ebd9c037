#!/usr/bin/python3
"""What a whole run of the agent left in its logs, read from a root laid out by whole_run.sh.

    whole_run_check.py milestones [--follow] ROOT   one line per milestone reached (with --follow: as they
                                                    happen, until killed or the last one is reached)
    whole_run_check.py posts ROOT                   the task statuses posted to "/processMessage", one
                                                    line each: "<index> <applicationCode> <actionCode> <id> <status>"
    whole_run_check.py uploads ROOT                 the uploads, one line each: "<index> <file name> <payload size>
                                                    <sha256> <payload file>" (the file "-" when the stand-in kept none)
    whole_run_check.py order ROOT HWHASH ADAPTERS PUBLISHED MQTT
                                                    checks that each request of the run came after the one it
                                                    depends on (PUBLISHED: the time of the mosquitto_pub; MQTT 0
                                                    leaves out what only a subscribed agent can do); prints
                                                    one line per failure, the payload file of the document
                                                    upload on success ("upload FILE NAME")

The request log is the stand-in's (peers/stand-in.requests.jsonl), the broker's log is mosquitto's
(peers/mosquitto.log), the agent's is the service log. Standard library only.
"""
import base64
import json
import os
import sqlite3
import sys
import time

SERVICE = os.path.join("etc", "Korvel", "Korvel AGENT 9")
GUID = "5b0d7c1e-2f4a-4e6b-8c3d-9a1f0e2d4c6b"
TOPIC = "korvel/agents/%s/tasks" % GUID
HARVEST_TASK = 77
FOLLOW_LIMIT = 3600.0


def read_lines(path):
    try:
        with open(path, "r", encoding="utf-8", errors="replace") as source:
            return source.read().splitlines()
    except FileNotFoundError:
        return []


def requests(root):
    entries = []
    for line in read_lines(os.path.join(root, "peers", "stand-in.requests.jsonl")):
        try:
            entry = json.loads(line)
        except ValueError:
            continue  # a line being written
        if "method" in entry:
            entry["index"] = len(entries)
            entries.append(entry)
    return entries


def decoded_message(entry):
    """The JSON the agent put Base64-encoded in a "/processMessage" body, or None."""
    try:
        body = json.loads(entry.get("body") or "")
        return body, json.loads(base64.b64decode(body.get("message", "")).decode("utf-8"))
    except (ValueError, TypeError, AttributeError):
        return None, None


def status_posts(root):
    """(index, applicationCode, actionCode, task id, status) of each task status posted."""
    posts = []
    for entry in requests(root):
        if entry["method"] != "POST" or not entry["target"].endswith("/processMessage"):
            continue
        body, message = decoded_message(entry)
        if not isinstance(message, dict) or ("status" not in message and "taskStatus" not in message):
            continue
        task = message.get("id", message.get("taskId", message.get("taskid", "")))
        status = message.get("status", message.get("taskStatus"))
        posts.append((entry["index"], str(body.get("applicationCode")), str(body.get("actionCode")), str(task),
                      str(status)))
    return posts


def uploads(root):
    found = []
    for entry in requests(root):
        if entry["method"] == "POST" and entry["target"].endswith("/uploadFilev2") and "payloadSha256" in entry:
            name = ""
            try:
                name = json.loads(entry.get("parameters") or "{}").get("name", "")
            except ValueError:
                name = entry.get("parameters") or ""
            found.append((entry["index"], name, entry.get("payloadLength", 0), entry["payloadSha256"],
                          entry.get("payloadFile", "-")))
    return found


def queue_and_outbox_empty(root):
    database = os.path.join(root, SERVICE, "data", "Agent.9.25.1.0.sqlite3")
    out = os.path.join(root, SERVICE, "out")
    try:
        connection = sqlite3.connect("file:%s?mode=ro" % database, uri=True, timeout=2)
        try:
            queued = connection.execute("select count(*) from OUTPUT_MQ").fetchone()[0]
        finally:
            connection.close()
    except sqlite3.Error:
        return False
    return queued == 0 and os.path.isdir(out) and not os.listdir(out)


def milestones(root):
    """The milestones reached so far, in the order of the run: (key, text)."""
    reached = []
    seen = requests(root)
    log = read_lines(os.path.join(root, SERVICE, "logs", "Korvel.Agent.log"))
    broker = read_lines(os.path.join(root, "peers", "mosquitto.log"))

    failed = [e for e in seen if "/conserver1/" in e["target"]]
    moved = [line for line in log if "Select next node of communications:" in line]
    if failed and moved:
        asked = sorted({"%s %s" % (e["method"], e["target"].split("/CommunicationNodeV2")[-1]) for e in failed})
        reached.append(("failover", "node failover: the first node failed (%s); %s" %
                        (", ".join(asked), moved[0].split("communications:", 1)[1].strip())))
    registered = [e for e in seen if e["method"] == "POST" and e["target"].endswith("/node2/CommunicationNodeV2/register")]
    guid_file = os.path.join(root, SERVICE, "data", "guid.bin")
    if registered and os.path.exists(guid_file):
        with open(guid_file, "r", encoding="utf-8", errors="replace") as source:
            guid = source.read()
        first = ""
        try:
            inventory = json.loads(registered[0].get("body") or "{}").get("firstInventory")
            if isinstance(inventory, dict):
                first = " (first inventory: %d keys, DeviceType %s)" % (len(inventory), inventory.get("DeviceType"))
        except ValueError:
            pass
        reached.append(("registered", "registered on the second node, GUID %s%s" % (guid, first)))
    if any("Configuration written on db" in line for line in log):
        profile = [e for e in seen if e["method"] == "GET" and "/AgentProfile/" in e["target"]]
        reached.append(("profile", "configuration profile %s applied" %
                        (profile[0]["target"].rsplit("/", 1)[1] if profile else "?")))
    if any(e["target"].endswith("/api/device/enrollment") for e in seen):
        reached.append(("enrollment", "enrollment asked"))
    for number, line in enumerate(broker):
        if ("Received SUBSCRIBE from %s" % GUID) in line and any(TOPIC in later for later in broker[number + 1:number + 4]):
            reached.append(("subscribed", "MQTT subscribed: client %s to %s" % (GUID, TOPIC)))
            break
    pending = [e for e in seen if e["target"].endswith("/processMessage") and " | " in str(e.get("answer"))]
    if pending:
        reached.append(("pending", "pending tasks of product 1 fetched"))
    posts = status_posts(root)
    harvest = [p for p in posts if p[3] == str(HARVEST_TASK)]
    if any(p[4] == "7" for p in harvest):
        reached.append(("running", "pushed task %d received and running (status 7 posted)" % HARVEST_TASK))
    files = [u for u in uploads(root) if ".filrex." in u[1]]
    if files:
        reached.append(("uploaded", "file-list document uploaded: %s, %d bytes" % (files[0][1], files[0][2])))
    if any(p[4] == "2" for p in harvest):
        reached.append(("result", "result posted: task %d status 2" % HARVEST_TASK))
    # The profile's asset inventory runs first at the start: its document goes out like the file list.
    documents = [u for u in uploads(root) if ".jsontabulo-" in u[1]]
    if documents:
        reached.append(("inventory", "inventory document uploaded (%s, %d)" % (documents[0][1], documents[0][2])))
    if files and documents and any(p[4] == "2" for p in harvest) and queue_and_outbox_empty(root):
        reached.append(("empty", "outbox and OUTPUT_MQ empty"))
    return reached


FIRST_INVENTORY_KEYS = ["Processor", "Disk", "NetworkAdapter", "Memory", "Setup", "DeviceName", "DeviceType",
                        "Domain", "AgentProfile", "AgentVersion", "MoreInformation"]


def check_order(root, hwhash, adapters, published, mqtt):
    failures = []
    seen = requests(root)

    def first(predicate, after=-1, what=""):
        for entry in seen:
            if entry["index"] > after and predicate(entry):
                return entry
        failures.append("no %s%s" % (what, " after request %d" % after if after >= 0 else ""))
        return None

    def target(method, suffix):
        return lambda e: e["method"] == method and e["target"].split("?", 1)[0].endswith(suffix)

    down_register = first(target("POST", "/conserver1/CommunicationNodeV2/register"), what="register on the first node")
    down_test = first(target("GET", "/conserver1/CommunicationNodeV2/test"), what="test of the first node")
    register = first(target("POST", "/node2/CommunicationNodeV2/register"), what="register on the second node")
    if register and down_register and down_test and max(down_register["index"], down_test["index"]) > register["index"]:
        failures.append("the second node was asked before the first node failed its register and test")
    if register:
        body = json.loads(register.get("body") or "{}")
        if body.get("hwHash") != hwhash:
            failures.append("register hwHash %r, SYSTEM_INFORMATION holds %r" % (body.get("hwHash"), hwhash))
        inventory = body.get("firstInventory")
        if not isinstance(inventory, dict) or list(inventory) != FIRST_INVENTORY_KEYS:
            failures.append("firstInventory keys: %r" % (list(inventory) if isinstance(inventory, dict) else inventory))
        else:
            if inventory.get("DeviceType") != "Workstation":
                failures.append("DeviceType %r" % inventory.get("DeviceType"))
            cards = inventory.get("NetworkAdapter")
            if not isinstance(cards, list) or len(cards) != adapters:
                failures.append("NetworkAdapter: %r, the host has %d adapters" % (cards, adapters))
        head = first(target("HEAD", "/node2/CommunicationNodeV2/AgentProfile/7"), register["index"], "profile HEAD")
        if head:
            first(target("GET", "/node2/CommunicationNodeV2/AgentProfile/7"), head["index"], "profile GET")
    if not mqtt or not register:
        return failures, None
    first(target("POST", "/node2/api/device/enrollment"), register["index"], "enrollment request")
    after_publish = [e for e in seen if e["time"] >= published]
    start = after_publish[0]["index"] - 1 if after_publish else len(seen)
    pending = first(lambda e: e["target"].endswith("/processMessage") and " | " in str(e.get("answer")), start,
                    "pending-task request for product 1 after the notification")
    if not pending:
        return failures, None
    statuses = [p for p in status_posts(root) if p[3] == str(HARVEST_TASK) and p[0] > pending["index"]]
    running = [p for p in statuses if p[4] == "7"]
    done = [p for p in statuses if p[4] == "2"]
    if not running or not done or done[0][0] < running[0][0]:
        failures.append("task %d statuses after the pending-task request: %r (7, then 2 expected)" % (HARVEST_TASK, statuses))
    documents = [u for u in uploads(root) if u[0] > pending["index"] and ".filrex.jsonfilrex-" in u[1]]
    guid_file = os.path.join(root, SERVICE, "data", "guid.bin")
    if not documents:
        failures.append("no upload of a file-list document after the pending-task request: %r" % uploads(root))
        return failures, None
    name = documents[0][1]
    host, _, rest = name.partition(".filrex.jsonfilrex-")
    if not host or not rest.endswith(".jsonfilrex") or not rest[:-len(".jsonfilrex")].isdigit():
        failures.append("document name %r is not <host>.filrex.jsonfilrex-<time>.jsonfilrex" % name)
    entry = seen[documents[0][0]]
    return failures, (entry.get("payloadFile"), name) if os.path.exists(guid_file) else None


def main(argv):
    if len(argv) >= 2 and argv[0] == "milestones":
        follow = argv[1] == "--follow"
        root = argv[-1]
        printed = set()
        deadline = time.monotonic() + FOLLOW_LIMIT
        while True:
            for key, text in milestones(root):
                if key not in printed:
                    printed.add(key)
                    print("   [%s] %s" % (time.strftime("%H:%M:%S"), text), flush=True)
            if not follow or "empty" in printed or time.monotonic() > deadline:
                return 0
            time.sleep(0.5)
    if len(argv) == 2 and argv[0] == "posts":
        for post in status_posts(argv[1]):
            print(*post)
        return 0
    if len(argv) == 2 and argv[0] == "uploads":
        for upload in uploads(argv[1]):
            print(*upload)
        return 0
    if len(argv) == 6 and argv[0] == "order":
        failures, upload = check_order(argv[1], argv[2], int(argv[3]), float(argv[4]), argv[5] == "1")
        for failure in failures:
            print("FAIL:", failure)
        if upload and not failures:
            print("upload", upload[0], upload[1])
        return 1 if failures else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
