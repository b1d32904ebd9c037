#!/usr/bin/env python3
"""Reference for the power-consumption section: a sweep over the status intervals.

Reads one JSON document {"lastRequest", "now", "plan": {weekday: {hour: plan}}, "track": [[status, date], ...]}
(dates in Unix seconds, weekday 0 for Sunday, local time from TZ) and prints the days as JSON:
[{"date": local midnight, "hours": [[start, on, off, sleep, plan], ...]}, ...].
The first track row is expected at or before the start of the last request's hour.
With "generate": prints such a document for DAYS days with one status change a minute.
"""
import bisect
import json
import random
import sys
import time


def local_midnight(t):
    lt = time.localtime(t)
    return int(time.mktime((lt.tm_year, lt.tm_mon, lt.tm_mday, 0, 0, 0, 0, 0, -1)))


def next_midnight(t):
    lt = time.localtime(t)
    return int(time.mktime((lt.tm_year, lt.tm_mon, lt.tm_mday + 1, 0, 0, 0, 0, 0, -1)))


def hour_start(t):
    lt = time.localtime(t)
    return t - lt.tm_min * 60 - lt.tm_sec


def sweep(doc):
    now = doc["now"]
    plan = {int(d): {int(h): p for h, p in hours.items()} for d, hours in doc["plan"].items()}
    rows = sorted(doc["track"], key=lambda row: row[1])
    dates = [row[1] for row in rows]
    days = []
    if not rows:
        return days
    t = hour_start(doc["lastRequest"])
    while t <= now:
        day_end = min(next_midnight(t), now)
        hours = []
        h = t
        while h < day_end:
            he = min(h + 3600, day_end)
            lt = time.localtime(h)
            planned = plan.get((lt.tm_wday + 1) % 7, {}).get(lt.tm_hour)
            if planned is not None:
                minutes = {2: 0.0, 3: 0.0, 4: 0.0}
                i = max(bisect.bisect_right(dates, h) - 1, 0)
                while i < len(rows) and rows[i][1] < he:
                    begin = max(rows[i][1], h)
                    end = min(rows[i + 1][1] if i + 1 < len(rows) else he, he)
                    if end > begin:
                        status = rows[i][0] if rows[i][0] in (3, 4) else 2
                        minutes[status] += (end - begin) / 60.0
                    i += 1
                hours.append([h, minutes[2], minutes[3], minutes[4], planned])
            h += 3600
        days.append({"date": local_midnight(t), "hours": hours})
        t = next_midnight(t)
    return days


def generate(days, now, seed):
    rng = random.Random(seed)
    start = hour_start(now - days * 86400)
    track = [[rng.choice((1, 2, 3, 4)), start + minute * 60] for minute in range(days * 1440)]
    plan = {d: {h: 100 + d * 24 + h for h in range(24) if (d + h) % 5} for d in range(7)}
    return {"lastRequest": start + 1200, "now": now, "plan": plan, "track": track}


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "generate":
        print(json.dumps(generate(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))))
    else:
        with open(sys.argv[1]) as source:
            document = json.load(source)
        began = time.perf_counter()
        result = sweep(document)
        sys.stderr.write("sweep seconds %.6f\n" % (time.perf_counter() - began))
        print(json.dumps(result))
