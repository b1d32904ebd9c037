#!/usr/bin/env python3
"""Writes a pair of full asset-inventory documents (all 28 sections) for the comparison bench:
N installed applications in the previous one; in the current one 5 % of them removed, 10 % of the
kept ones with another "version", 5 % new ones, in shuffled order. The other sections are equal.
usage: inventory_diff_generate.py N SEED PREVIOUS CURRENT"""
import json
import random
import sys

LISTS = ["boards", "cdrom", "disk", "displays", "drivers", "features", "group", "keyboard", "memorySlot",
         "networkAdapter", "portConnectors", "printer", "processorSlot", "service", "sharedResources",
         "startupCommand", "storeSoftware", "unitMappings", "user", "videoCards"]
RECORDS = ["agentConfiguration", "bios", "device", "memory", "os", "setup"]


def application(number, rng):
    key = "com.vendor%d.app%06d" % (number % 97, number)
    return {"company": "Vendor %d" % (number % 97), "date": 1600000000000 + rng.randrange(10 ** 11),
            "helpPath": "", "installPath": "/Applications/App %d.app" % number,
            "manufacturer": "Éditeur %d" % (number % 13), "name": "Application %d" % number,
            "owner": "", "patch": number % 17 == 0, "serial": "", "productCode": key,
            "size": rng.randrange(10 ** 9), "softwareKey": key, "sourcePath": "", "supportPath": "",
            "systemComponent": number % 23 == 0, "uninstallString": "", "updatePath": "",
            "userKey": "user%d" % (number % 5), "version": "%d.%d" % (number % 9, number % 31)}


def document(software):
    doc = {key: None for key in LISTS}
    doc.update({key: {} for key in RECORDS})
    doc["location"] = None
    doc["software"] = software
    return doc


def main():
    count, seed, previous_path, current_path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    rng = random.Random(seed)
    previous = [application(number, rng) for number in range(count)]
    kept = [dict(item) for item in previous if rng.random() >= 0.05]
    for item in kept:
        if rng.random() < 0.10:
            item["version"] += ".1"
        if rng.random() < 0.10:
            item["userKey"] = "someone-else"  # not compared
    added = [application(count + number, rng) for number in range(count // 20)]
    current = kept + added
    rng.shuffle(current)
    for path, software in ((previous_path, previous), (current_path, current)):
        with open(path, "w", encoding="utf-8") as out:
            json.dump(document(software), out, ensure_ascii=False, separators=(",", ":"), sort_keys=True)


main()
