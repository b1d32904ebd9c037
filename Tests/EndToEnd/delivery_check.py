#!/usr/bin/python3
"""The software-delivery step's helpers (software_delivery_step.sh), standard library only.

    delivery_check.py scenario BASE PIECES OUT
        writes OUT: the scenario BASE with the pieces of PIECES (software_delivery.json): its routes
        added (a key of both takes the pieces' answers; "file" answers made absolute, so OUT may lie
        anywhere), and its "profile" sections added to the profile BASE serves (the route
        "GET .../AgentProfile/<id>"), whose HEAD record's "size=" grows by the bytes the sections add
        to the body the stand-in sends. The "${NAME}" settings of BASE stay for the stand-in's --set.
    delivery_check.py posts LOG ACTION
        the process messages of that action code in the stand-in's request log LOG, one JSON line each:
        {"index", "applicationCode", "message"} with the message decoded (Base64, then JSON; null when
        it is neither)
    delivery_check.py statuses LOG EXECUTION
        the package statuses the 8001 messages of that execution carry, in order, separated by blanks
    delivery_check.py strings LOG EXECUTION
        prints each value of that execution's 8001 messages that is not a JSON string (nothing when
        all are)
    delivery_check.py message LOG EXECUTION STATUS
        the "errorMessage" of the execution's first 8001 message with that package status
    delivery_check.py state PIECES NAME=VALUE...
        Base64 of the compact JSON text of PIECES' "firstState", each "${NAME}" in it replaced by its
        VALUE: a first 8000 answer's message made when the run starts
"""
import base64
import json
import os
import re
import sys

SETTING = re.compile(r"\$\{([A-Za-z_][A-Za-z0-9_]*)\}")
# A stand-in setting is kept through the JSON reader as a number no scenario uses, then put back.
TOKEN_BASE = 987654321000


def read_with_settings(path):
    """The scenario at path, its "${NAME}" settings (also bare ones, in number places) as tokens."""
    with open(path, "r", encoding="utf-8") as source:
        text = source.read()
    names = []

    def token(match):
        if match.group(1) not in names:
            names.append(match.group(1))
        return str(TOKEN_BASE + names.index(match.group(1)))
    return json.loads(SETTING.sub(token, text)), names


def restore_settings(text, names):
    for index, name in enumerate(names):
        text = text.replace(str(TOKEN_BASE + index), "${%s}" % name)
    return text


def sent_length(value):
    """The body length the stand-in sends for a "json" answer."""
    return len(json.dumps(value, separators=(",", ":")).encode())


def merge(base_path, pieces_path, out_path):
    scenario, names = read_with_settings(base_path)
    with open(pieces_path, "r", encoding="utf-8") as source:
        pieces = json.load(source)
    pieces_folder = os.path.dirname(os.path.abspath(pieces_path))
    base_folder = os.path.dirname(os.path.abspath(base_path))

    def absolute(answers, folder):
        for answer in answers if isinstance(answers, list) else [answers]:
            if "file" in answer:
                answer["file"] = os.path.join(folder, answer["file"])
        return answers
    routes = {key: absolute(answers, base_folder) for key, answers in scenario["routes"].items()}
    profile_key = next((key for key in routes if re.match(r"^GET \S*/AgentProfile/\d+$", key)), None)
    sections = pieces.get("profile", {})
    if sections:
        if profile_key is None:
            raise SystemExit("the base scenario serves no profile (GET .../AgentProfile/<id>)")
        head_key = "HEAD " + profile_key[len("GET "):]
        answers = routes[profile_key] if isinstance(routes[profile_key], list) else [routes[profile_key]]
        grown = 0
        for answer in answers:
            before = sent_length(answer["json"])
            answer["json"].update(sections)
            grown = sent_length(answer["json"]) - before
        heads = routes.get(head_key)
        if heads is None:
            raise SystemExit("the base scenario has no %s" % head_key)
        for head in heads if isinstance(heads, list) else [heads]:
            fields = head["headers"] if isinstance(head["headers"], list) else list(head["headers"].items())
            head["headers"] = [[name, re.sub(r"size=(\d+)", lambda m: "size=%d" % (int(m.group(1)) + grown), value)
                                if name.lower() == "content-disposition" else value] for name, value in fields]
    for key, answers in pieces["routes"].items():
        routes[key] = absolute(answers, pieces_folder)
    scenario["routes"] = routes
    scenario["description"] = scenario.get("description", "") + " With the pieces of " + \
        os.path.basename(pieces_path) + ": " + pieces.get("description", "")
    with open(out_path, "w", encoding="utf-8") as out:
        out.write(restore_settings(json.dumps(scenario, indent=2), names) + "\n")


def requests(log):
    if not os.path.exists(log):
        return  # no request reached the stand-in yet
    with open(log, "r", encoding="utf-8", errors="replace") as source:
        for index, line in enumerate(source):
            try:
                entry = json.loads(line)
            except ValueError:
                continue  # a line being written
            if "method" in entry:
                entry["index"] = index
                yield entry


def posts(log, action):
    found = []
    for entry in requests(log):
        if entry["method"] != "POST" or not entry["target"].endswith("/processMessage"):
            continue
        try:
            body = json.loads(entry.get("body") or "")
        except ValueError:
            continue
        if str(body.get("actionCode")) != str(action):
            continue
        try:
            message = json.loads(base64.b64decode(body.get("message", "")).decode("utf-8"))
        except (ValueError, TypeError):
            message = None
        found.append({"index": entry["index"], "applicationCode": body.get("applicationCode"), "message": message})
    return found


def execution_packages(log, execution):
    """The package entries of the execution's 8001 messages, in order."""
    for post in posts(log, 8001):
        message = post["message"]
        if isinstance(message, dict) and str(message.get("id")) == str(execution):
            for package in message.get("packages") or []:
                yield message, package


def non_strings(value, where=""):
    if isinstance(value, dict):
        for key, child in value.items():
            yield from non_strings(child, where + "/" + key)
    elif isinstance(value, list):
        for index, child in enumerate(value):
            yield from non_strings(child, "%s[%d]" % (where, index))
    elif not isinstance(value, str):
        yield "%s=%r" % (where, value)


def first_state(pieces_path, settings):
    with open(pieces_path, "r", encoding="utf-8") as source:
        state = json.dumps(json.load(source)["firstState"], separators=(",", ":"))
    for setting in settings:
        name, _, value = setting.partition("=")
        state = state.replace("${%s}" % name, json.dumps(value)[1:-1])
    if SETTING.search(state):
        raise SystemExit("firstState names %s, which no NAME=VALUE gives" % SETTING.search(state).group(0))
    return base64.b64encode(state.encode()).decode()


def main(argv):
    verb = argv[1] if len(argv) > 1 else ""
    if verb == "scenario" and len(argv) == 5:
        merge(argv[2], argv[3], argv[4])
    elif verb == "state" and len(argv) >= 3:
        print(first_state(argv[2], argv[3:]))
    elif verb == "posts" and len(argv) == 4:
        for post in posts(argv[2], argv[3]):
            print(json.dumps(post))
    elif verb == "statuses" and len(argv) == 4:
        print(" ".join(str(package.get("status")) for _, package in execution_packages(argv[2], argv[3])))
    elif verb == "strings" and len(argv) == 4:
        seen = set()
        for message, _ in execution_packages(argv[2], argv[3]):
            for item in non_strings(message):
                if item not in seen:
                    seen.add(item)
                    print(item)
    elif verb == "message" and len(argv) == 5:
        for _, package in execution_packages(argv[2], argv[3]):
            if str(package.get("status")) == argv[4]:
                print(package.get("errorMessage", ""))
                break
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except BrokenPipeError:
        # The reader took what it needed (head -1).
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(0)
