#!/usr/bin/python3
"""The fleet's figures from the stand-in's request log (one JSON line a request, with its time, target,
connection number and the request and answer sizes).
  fleet_report.py idle LOG START END AGENTS     per endpoint and in all, per agent-hour: requests, bytes
                                                in and out, TLS connections opened; one JSON line of the
                                                totals last (for the comparison)
  fleet_report.py wave LOG START END AGENTS IDLE_REQUESTS_PER_S
                                                the recovery wave: requests per 1 s and per 10 s, the
                                                peak-to-mean ratio, requests per agent in the first minute
  fleet_report.py startup LOG AGENTS GAP        per agent (one line each: number, the time its start-up's
                                                last request came in, whether its pending-task fetch is
                                                among them): its start-up as the stand-in saw it, the
                                                requests from its first through its pending-task fetch,
                                                then those that follow each other within GAP seconds
                                                (the pacing lock's interval and a margin)
  fleet_report.py mqtt BEFORE AFTER START END AGENTS
                                                the bytes the broker received from and sent to the
                                                agents per agent-hour between START and END, from two
                                                snapshots of the broker's TCP connections (`ss -tin`);
                                                a connection in AFTER only counts from 0, one gone by
                                                then is counted and named; never below zero
  fleet_report.py compare SUMMARY               the per-agent idle figures of each fleet size beside the
                                                smallest one's (SUMMARY: the JSON lines of "idle")"""
import collections
import json
import re
import sys


def requests(log, start, end):
    """The requests of the log with start <= time < end, and the numbers of connections first seen before."""
    inside, seen_before = [], set()
    with open(log, encoding="utf-8") as source:
        for line in source:
            entry = json.loads(line)
            if "method" not in entry:
                continue
            if entry["time"] < start:
                seen_before.add(entry["connection"])
            elif entry["time"] < end:
                inside.append(entry)
    return inside, seen_before


def endpoint(entry):
    path = entry["target"].split("?", 1)[0]
    path = re.sub(r"^/node(?=/)", "", path)
    path = re.sub(r"/\d+(?=/|$)", "/N", path)
    return "%s %s" % (entry["method"], path)


def idle(log, start, end, agents):
    inside, seen_before = requests(log, start, end)
    hours = (end - start) / 3600.0
    scale = 1.0 / (agents * hours)
    rows = collections.OrderedDict()
    opened = set()
    for entry in sorted(inside, key=endpoint):
        row = rows.setdefault(endpoint(entry), [0, 0, 0, set()])
        row[0] += 1
        row[1] += entry.get("requestLength", 0)
        row[2] += entry.get("responseLength", 0)
        if entry["connection"] not in seen_before and entry["connection"] not in opened:
            opened.add(entry["connection"])
            row[3].add(entry["connection"])
    print("   %-52s %10s %12s %12s %10s" % ("per agent-hour", "requests", "bytes in", "bytes out", "TLS conns"))
    totals = [0, 0, 0, 0]
    for name, (count, bytes_in, bytes_out, connections) in rows.items():
        print("   %-52s %10.2f %12.0f %12.0f %10.2f" % (name, count * scale, bytes_in * scale, bytes_out * scale,
                                                      len(connections) * scale))
        for i, value in enumerate((count, bytes_in, bytes_out, len(connections))):
            totals[i] += value
    print("   %-52s %10.2f %12.0f %12.0f %10.2f" % ("all", totals[0] * scale, totals[1] * scale, totals[2] * scale,
                                                  totals[3] * scale))
    print(json.dumps({"agents": agents, "seconds": end - start, "requests": totals[0] * scale,
                      "bytesIn": totals[1] * scale, "bytesOut": totals[2] * scale, "tlsConnections": totals[3] * scale,
                      "requestsPerSecond": totals[0] / (end - start)}))


def wave(log, start, end, agents, idle_rate):
    inside, _ = requests(log, start, end)
    seconds = max(1, int(end - start))
    per_second = [0] * seconds
    for entry in inside:
        per_second[min(seconds - 1, int(entry["time"] - start))] += 1
    per_ten = [sum(per_second[i:i + 10]) for i in range(0, seconds, 10)]
    mean = len(inside) / float(seconds)
    first_minute = sum(per_second[:60])
    print("   requests in the window: %d over %d s (mean %.3f/s; idle mean %.4f/s)" % (len(inside), seconds, mean,
                                                                                     idle_rate))
    if inside:
        print("   peak: %d in 1 s (peak-to-mean %.1f), %d in 10 s (peak-to-mean %.1f)" % (
            max(per_second), max(per_second) / mean, max(per_ten), max(per_ten) / (mean * 10)))
    print("   requests per agent in the first minute: %.2f" % (first_minute / float(agents)))
    print("   per 10 s from the end of the outage: %s" % " ".join(str(n) for n in per_ten))
    busy = [(i, n) for i, n in enumerate(per_second) if n]
    print("   seconds with requests (s: count): %s" % " ".join("%d:%d" % b for b in busy[:80]))
    by_endpoint = collections.Counter(endpoint(e) for e in inside)
    print("   by endpoint: %s" % ", ".join("%s %d" % item for item in sorted(by_endpoint.items())))


def agent_of(entry):
    """The agent number of a request: the stand-in's (identity answers), else the profile's number."""
    if entry.get("agent") is not None:
        return entry["agent"]
    found = re.search(r"/AgentProfile/(\d+)", entry.get("target", ""))
    return int(found.group(1)) - 1000 if found else None


def is_pending_fetch(entry):
    return "processMessage |" in entry.get("answer", "")


def startup(log, agents, gap):
    """Per agent: (the time of its start-up's last request, whether the pending-task fetch is in it)."""
    by_agent = collections.defaultdict(list)
    with open(log, encoding="utf-8") as source:
        for line in source:
            entry = json.loads(line)
            if "method" in entry and agent_of(entry) is not None:
                by_agent[agent_of(entry)].append(entry)
    rows = {}
    for number in range(1, agents + 1):
        entries = sorted(by_agent.get(number, []), key=lambda e: e["time"])
        if not entries:
            rows[number] = (0.0, False)
            continue
        # Up to its pending-task fetch whatever the gaps (a loaded machine stretches them), then
        # while each request follows the one before within the gap.
        last, fetched = entries[0]["time"], is_pending_fetch(entries[0])
        for entry in entries[1:]:
            if fetched and entry["time"] - last > gap:
                break
            last, fetched = entry["time"], fetched or is_pending_fetch(entry)
        rows[number] = (last, fetched)
    return rows


def connections(snapshot):
    """{peer: (bytes received, bytes sent)} of an `ss -tinH` listing of the broker's side."""
    found, peer = {}, None
    with open(snapshot, encoding="utf-8") as source:
        for line in source:
            fields = line.split()
            if not fields:
                continue
            if not line[0].isspace() and len(fields) >= 4:
                peer = fields[-1] if ":" in fields[-1] else fields[3]
                found[peer] = (0, 0)
                continue
            if peer is None:
                continue
            numbers = dict(field.split(":", 1) for field in fields if ":" in field)
            received = int(numbers.get("bytes_received", 0))
            sent = int(numbers.get("bytes_acked", numbers.get("bytes_sent", 0)))
            found[peer] = (received, sent)
    return found


def mqtt(before, after, start, end, agents):
    first, last = connections(before), connections(after)
    received = sent = 0
    for peer, (rx, tx) in last.items():
        rx0, tx0 = first.get(peer, (0, 0))
        received += max(0, rx - rx0)
        sent += max(0, tx - tx0)
    gone = sorted(set(first) - set(last))
    hours = (end - start) / 3600.0 * agents
    print("%.1f %.1f %d %d %d" % (received / hours, sent / hours, len(first), len(last), len(gone)))


def compare(summary):
    rows = [json.loads(line) for line in open(summary, encoding="utf-8") if line.strip()]
    if not rows:
        return
    rows.sort(key=lambda r: r["agents"])
    base = rows[0]
    keys = ["requests", "bytesIn", "bytesOut", "tlsConnections", "mqttReceived", "mqttSent", "rssKb", "cpuPercent"]
    print("   %-16s" % "per agent" + "".join("%16s" % key for key in keys))
    for row in rows:
        print("   N = %-12d" % row["agents"] + "".join("%16.2f" % row.get(key, 0) for key in keys))
    for row in rows[1:]:
        ratios = ["%16s" % ("%.2fx" % (row[k] / base[k]) if base.get(k) else ("-" if not row.get(k) else "new"))
                  for k in keys]
        print("   N=%d / N=%-7d" % (row["agents"], base["agents"]) + "".join(ratios))
        # The goal line (bench_goals' form) holds the largest ratio; a figure that N = base did not
        # have at all is no number, so the goal is missed.
        worst, figure = None, None
        for key in keys:
            if base.get(key):
                if figure is None or figure != "new" and row.get(key, 0) / base[key] > figure:
                    figure, worst = row.get(key, 0) / base[key], key
            elif row.get(key):
                figure, worst = "new", key
        if figure is not None:
            print("goal %s <= 1.1x every per-agent idle figure, N = %d / N = %d (the largest: %s)" % (
                figure if figure == "new" else "%.2f" % figure, row["agents"], base["agents"], worst))


if __name__ == "__main__":
    kind = sys.argv[1] if len(sys.argv) > 1 else ""
    if kind == "idle" and len(sys.argv) == 6:
        idle(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]))
    elif kind == "wave" and len(sys.argv) == 7:
        wave(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6]))
    elif kind == "startup" and len(sys.argv) == 5:
        for number, (last, fetched) in sorted(startup(sys.argv[2], int(sys.argv[3]), float(sys.argv[4])).items()):
            print("%d %.3f %d" % (number, last, fetched))
    elif kind == "mqtt" and len(sys.argv) == 7:
        mqtt(sys.argv[2], sys.argv[3], float(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6]))
    elif kind == "compare" and len(sys.argv) == 3:
        compare(sys.argv[2])
    else:
        sys.exit(__doc__)
