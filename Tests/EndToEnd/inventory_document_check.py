#!/usr/bin/python3
"""Checks the asset-inventory document a run on the fixture machine uploaded, against the machine.

    inventory_document_check.py DOCUMENT DUMP GUID PROFILE [PRINTER...]

DOCUMENT is the document's JSON text (the zip entry), DUMP the SMBIOS dump the machine's memory image
holds (read with "dmidecode --from-dump"), GUID the agent's, PROFILE its profile id, PRINTER the names
of the machine's printers in order. Prints one line per failure and exits 1 when there is one.
Standard library only.
"""
import datetime
import json
import re
import subprocess
import sys

KEYS = ["agentConfiguration", "bios", "boards", "cdrom", "device", "disk", "displays", "drivers", "features",
        "group", "keyboard", "location", "memory", "memorySlot", "networkAdapter", "os", "portConnectors",
        "printer", "processorSlot", "service", "setup", "sharedResources", "software", "startupCommand",
        "storeSoftware", "unitMappings", "user", "videoCards"]
LIST_SECTIONS = ["boards", "cdrom", "disk", "displays", "drivers", "keyboard", "memorySlot", "networkAdapter",
                 "portConnectors", "printer", "processorSlot", "service", "sharedResources", "software",
                 "startupCommand", "storeSoftware", "unitMappings", "videoCards"]


def blanks_outside_strings(text):
    """Offsets of white space that stands outside a JSON string."""
    found, inside, escaped = [], False, False
    for offset, char in enumerate(text):
        if inside:
            if escaped:
                escaped = False
            elif char == "\\":
                escaped = True
            elif char == '"':
                inside = False
        elif char == '"':
            inside = True
        elif char in " \t\r\n":
            found.append(offset)
    return found


def unordered_objects(text):
    """The key lists of the objects whose keys do not ascend (in byte order), as parsed."""
    wrong = []

    def hook(pairs):
        keys = [key for key, _ in pairs]
        if keys != sorted(keys, key=lambda key: key.encode("utf-8")):
            wrong.append(keys)
        return dict(pairs)

    json.loads(text, object_pairs_hook=hook)
    return wrong


def dmidecode_text(dump):
    return subprocess.run(["dmidecode", "--from-dump", dump], check=True, capture_output=True, text=True).stdout


def same_text(ours, theirs):
    """A table string as the agent reads it against dmidecode's: dmidecode shows a byte outside
    printable ASCII as ".", the agent as a blank, and the agent trims the blanks around it."""
    if ours is None:
        return False
    theirs = theirs.strip()
    return len(ours) == len(theirs) and all(a == b or (b == "." and a == " ") for a, b in zip(ours, theirs))


def dmidecode(dump):
    """The structures dmidecode reads from the dump: [(type, handle, {field: value})]."""
    out = dmidecode_text(dump)
    structures, current = [], None
    for line in out.splitlines():
        head = re.match(r"Handle 0x([0-9A-Fa-f]+), DMI type (\d+),", line)
        if head:
            current = (int(head.group(2)), int(head.group(1), 16), {})
            structures.append(current)
        elif current and line.startswith("\t") and not line.startswith("\t\t") and ": " in line:
            name, _, value = line.strip().partition(": ")
            current[2][name] = value.strip()
    return structures


def of_type(structures, kind):
    return [fields for t, _, fields in structures if t == kind]


def size_bytes(text):
    number, unit = text.split()
    return int(number) * {"kB": 1 << 10, "KB": 1 << 10, "MB": 1 << 20, "GB": 1 << 30}[unit]


def check(document_text, dump, guid, profile, printers):
    failures = []
    if blanks_outside_strings(document_text):
        failures.append("white space outside strings at %r" % blanks_outside_strings(document_text)[:5])
    for keys in unordered_objects(document_text):
        failures.append("keys not ascending: %r" % keys)
    document = json.loads(document_text)
    if sorted(document) != KEYS:
        failures.append("keys %r, not the 28 of the document" % sorted(document))
        return failures
    for name in LIST_SECTIONS:
        # A list the machine has nothing for is written as null, the document's empty list.
        if document[name] is not None and not (isinstance(document[name], list) and document[name]):
            failures.append("%s is %r: a list, or null when empty" % (name, document[name]))

    structures = dmidecode(dump)
    bios = of_type(structures, 0)[0]
    release = datetime.datetime.strptime(bios["Release Date"], "%m/%d/%Y").replace(tzinfo=datetime.timezone.utc)
    want_bios = {"manufacturer": bios["Vendor"], "version": bios["Version"],
                 "date": int(release.timestamp()) * 1000, "romSize": size_bytes(bios["ROM Size"])}
    got_bios = {key: document["bios"].get(key) for key in want_bios}
    if got_bios != want_bios:
        failures.append("bios %r, dmidecode reads %r" % (document["bios"], want_bios))

    # The system's table fields (on a Mac the product name comes from the system profiler's
    # preferences, not from the table).
    system = of_type(structures, 1)[0]
    setup = document["setup"]
    for key, field in (("systemManufacturer", "Manufacturer"), ("systemVersion", "Version"),
                       ("systemSerial", "Serial Number"), ("systemSku", "SKU Number")):
        if not same_text(setup.get(key), system[field]):
            failures.append("setup %s %r, dmidecode reads %r" % (key, setup.get(key), system[field]))
    if setup.get("systemId") != system["UUID"].upper():
        failures.append("setup systemId %r, dmidecode reads %r" % (setup.get("systemId"), system["UUID"]))
    for prefix, kind in (("baseBoard", 2), ("chassis", 3)):
        present = bool(of_type(structures, kind))
        if not present and any(setup.get(key) for key in setup if key.startswith(prefix) and key != "chassisSecurity"):
            failures.append("setup has %s fields, dmidecode reads no type %d: %r" % (prefix, kind, setup))
    version = re.search(r"SMBIOS (\d+\.\d+) present", dmidecode_text(dump)).group(1)
    if setup.get("smbiosVersion") != version:
        failures.append("setup smbiosVersion %r, dmidecode reads %s" % (setup.get("smbiosVersion"), version))

    # Memory devices count as those of the table's system-memory arrays (type 16, use "System
    # Memory"), as the agent reads them: a device whose array the table lacks is not a slot.
    arrays = [handle for t, handle, fields in structures if t == 16 and fields.get("Use") == "System Memory"]
    devices = [fields for t, _, fields in structures
               if t == 17 and int(fields.get("Array Handle", "0x0"), 16) in arrays]
    want_slots = [{"name": d["Locator"], "bank": d["Bank Locator"], "size": size_bytes(d["Size"]),
                   "type": d["Type"], "serial": d["Serial Number"]} for d in devices]
    got_slots = [{key: slot.get(key) for key in ("name", "bank", "size", "type", "serial")}
                 for slot in document["memorySlot"] or []]
    if got_slots != want_slots:
        failures.append("memorySlot %r, dmidecode reads %r" % (got_slots, want_slots))
    memory = document["memory"]
    if memory.get("slotCount") != len(devices):
        failures.append("memory slotCount %r, dmidecode reads %d devices" % (memory.get("slotCount"), len(devices)))
    if memory.get("physicalMemorySize") != sum(slot["size"] for slot in want_slots):
        failures.append("memory physicalMemorySize %r, the devices hold %d" %
                        (memory.get("physicalMemorySize"), sum(slot["size"] for slot in want_slots)))
    if len(document["boards"] or []) != len(of_type(structures, 9)):
        failures.append("boards %r, dmidecode reads %d system slots" % (document["boards"], len(of_type(structures, 9))))
    if len(document["processorSlot"] or []) != len(of_type(structures, 4)):
        failures.append("processorSlot %r, dmidecode reads %d processors" %
                        (document["processorSlot"], len(of_type(structures, 4))))

    names = [printer.get("name") for printer in document["printer"] or []]
    if names != printers:
        failures.append("printer names %r, the machine has %r" % (names, printers))
    if "13.4.1" not in json.dumps(document["os"]):
        failures.append("os %r does not hold 13.4.1" % document["os"])
    if document["agentConfiguration"] != {"agentVersion": "9.25.2.2", "profileId": profile}:
        failures.append("agentConfiguration %r" % document["agentConfiguration"])
    if document["device"].get("guid") != guid:
        failures.append("device guid %r, guid.bin holds %r" % (document["device"].get("guid"), guid))
    return failures


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[0], encoding="utf-8") as source:
        text = source.read()
    failures = check(text, argv[1], argv[2], int(argv[3]), argv[4:])
    for failure in failures:
        print("FAIL: inventory document:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
