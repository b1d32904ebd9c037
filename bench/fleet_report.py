#!/usr/bin/python3
"""The fleet's figures from the stand-in's request log (one JSON line a request, with its time, target,
connection number and the request and answer sizes).
  fleet_report.py idle LOG START END AGENTS     per endpoint and in all, per agent-hour: requests, bytes
                                                in and out, TLS connections opened; one JSON line of the
                                                totals last (for the comparison)
  fleet_report.py wave LOG START END AGENTS IDLE_REQUESTS_PER_S
                                                the recovery wave: requests per 1 s and per 10 s, the
                                                peak-to-mean ratio, requests per agent in the first minute
  fleet_report.py mqtt WATCH_LOG START END AGENTS
                                                the broker's bytes received and sent per agent-hour
                                                between START and END (the counters last published
                                                before each) (WATCH_LOG: "time topic value" lines of a watcher
                                                subscribed to them), less the watcher's own share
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


def publish_size(topic, payload):
    """The bytes of a QoS 0 PUBLISH packet of MQTT 3.1.1 with this topic and payload."""
    remaining = 2 + len(topic.encode()) + len(payload.encode())
    length_bytes = 1 if remaining < 128 else 2 if remaining < 16384 else 3
    return 1 + length_bytes + remaining


def mqtt(watch_log, start, end, agents):
    samples = []
    with open(watch_log, encoding="utf-8") as source:
        for line in source:
            parts = line.split()
            if len(parts) == 3:
                samples.append((float(parts[0]), parts[1], parts[2]))

    def last_before(moment, suffix):
        found = [s for s in samples if s[0] <= moment and s[1].endswith(suffix)]
        if not found:
            raise SystemExit("no %s counter published before %.0f" % (suffix, moment))
        return found[-1]

    first_rx, last_rx = last_before(start, "received"), last_before(end, "received")
    first_tx, last_tx = last_before(start, "sent"), last_before(end, "sent")
    # What the broker sent the watcher in between is in its "sent" counter; the watcher sends nothing.
    own = sum(publish_size(t, p) for moment, t, p in samples if first_tx[0] - 0.5 <= moment < last_tx[0] - 0.5)
    # The broker publishes a counter only when it changed: the last value before a moment is its value then.
    hours = (end - start) / 3600.0 * agents
    print("%.1f %.1f" % ((int(last_rx[2]) - int(first_rx[2])) / hours, (int(last_tx[2]) - int(first_tx[2]) - own) / hours))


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
    elif kind == "mqtt" and len(sys.argv) == 6:
        mqtt(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]))
    elif kind == "compare" and len(sys.argv) == 3:
        compare(sys.argv[2])
    else:
        sys.exit(__doc__)
