#!/usr/bin/env python3
"""The comparison's rules applied to "software" in plain python, for the bench: identity
"softwareKey", equality on every key but "userKey", each current item compared with the first
previous item of its key; deleted items in previous order, created and updated in current order.
usage: inventory_diff_reference.py PREVIOUS CURRENT [RUNS]
Prints the incremental document (without "device"); with RUNS, the median seconds of the diff step
alone (after json.load, before json.dumps) on stderr."""
import json
import statistics
import sys
import time

DELETED_KEYS = ("name", "productCode", "softwareKey", "version")


def same(left, right):
    return all(left[key] == right[key] for key in left if key != "userKey") and left.keys() == right.keys()


def diff(previous, current):
    present = {item["softwareKey"] for item in current}
    deleted = [{key: item[key] for key in DELETED_KEYS} for item in previous if item["softwareKey"] not in present]
    first = {}
    for item in previous:
        first.setdefault(item["softwareKey"], item)
    created, updated = [], []
    for item in current:
        match = first.get(item["softwareKey"])
        if match is None:
            created.append(item)
        elif not same(item, match):
            updated.append(item)
    return created, deleted, updated


def main():
    previous = json.load(open(sys.argv[1], encoding="utf-8"))["software"] or []
    current = json.load(open(sys.argv[2], encoding="utf-8"))["software"] or []
    if len(sys.argv) > 3:
        times = []
        for _ in range(int(sys.argv[3])):
            start = time.perf_counter()
            diff(previous, current)
            times.append(time.perf_counter() - start)
        print("%.6f" % statistics.median(times), file=sys.stderr)
    created, deleted, updated = diff(previous, current)
    part = lambda items: {"software": items} if items else None
    result = {"create": part(created), "delete": part(deleted), "update": part(updated)}
    if not (created or deleted or updated):
        result = None
    print(json.dumps(result, ensure_ascii=False, separators=(",", ":"), sort_keys=True))


main()
