#!/usr/bin/env bash
# The inventory records' JSON and registration forms, the first-inventory tree and the
# installed-applications parse step, checked with jq, xmllint and Python's plistlib.
set -euo pipefail
probe=$1
fixtures=$2
. "$(dirname "$0")/probe_test_lib.sh"
export LC_ALL=C.UTF-8 TZ=UTC0

work="$root/work"
mkdir -p "$work"

record() {  # record KIND JSON: the probe's lines for that stored object
  printf '%s' "$2" > "$work/record.json"
  "$probe" inventory-record "$1" "$work/record.json"
}
expect() {  # expect WHAT JQ-FILTER JSON-LINE
  if ! jq -e "$2" <<< "$3" > /dev/null; then
    echo "FAILED: $1: $2 on $3" >&2
    exit 1
  fi
}

# Network adapter: DHCP members only for a DHCP adapter, milliseconds, null lists, exact tree.
out=$(record adapter '{"name":"en0 - Wi-Fi","type":"IEEE80211","isDhcpEnabled":"false","dhcpExp":"1700000000000"}')
expect "adapter without DHCP" '(keys | index("dhcpExp","dhcpExpSpecified","dhcpObtd","dhcpObtdSpecified","dhcpServer") == null)
  and .address == null and .dns == null and .gateway == null and (has("winList") | not)' "$(sed -n 1p <<< "$out")"
expect "adapter tree without addresses" '. == {"IpList":"","Type":"IEEE80211"}' "$(sed -n 2p <<< "$out")"
out=$(record adapter '{"isDhcpEnabled":"true","dhcpExp":"1700003600999","dhcpObtd":"1700000000000","dhcpServer":"10.0.0.1",
  "address":[{"ipAddress":"10.0.0.20","ipMask":"255.255.255.0"}],"dns":[{"ipAddress":"8.8.8.8"},{"x":"dropped"}],"type":"Ethernet"}')
expect "DHCP adapter" '.dhcpExp == 1700003600000 and .dhcpObtd == 1700000000000 and .dhcpExpSpecified == true
  and .dns == [{"ipAddress":"8.8.8.8"}] and .address[0].ipMask == "255.255.255.0"' "$(sed -n 1p <<< "$out")"
expect "adapter tree" '. == {"IpList":[{"IpAddress":"10.0.0.20","Mask":"255.255.255.0"}],"Type":"Ethernet"}' \
  "$(sed -n 2p <<< "$out")"

# Operating system: null install date, tree keys in the server's order.
out=$(record os '{"name":"macOS","kernel":"Darwin","path":"/System","language":"Espa\u00f1ol","installDate":"0"}')
expect "os without install date" '.installDate == null and .language == "Español" and (keys | length) == 15' \
  "$(sed -n 1p <<< "$out")"
expect "os tree" '(keys_unsorted) == ["name","architecture","manufacturer","buildType","type","csdVersion","version",
  "serial","registeredUser","organization","windowsDirectory","osLanguage","locale","platform"] and .buildType == "Darwin"' \
  "$(sed -n 2p <<< "$out")"

# Disks: null volumes, [] partitions, tree order with the disk-tree keys inside.
out=$(record disk '{"pnpDeviceId":"disk0","size":"100","logicalDisk":null,"partitionDisk":[]}')
expect "empty disk" '.logicalDisk == null and .partitionDisk == [] and .pnpDeviceId == "disk0" and .size == 100' \
  "$(sed -n 1p <<< "$out")"
out=$(record disk '{"logicalDisk":[{"unit":"/","serial":"S"}],"partitionDisk":[{"size":"5","type":"EFI"}]}')
expect "disk tree" '(keys_unsorted | first) == "LogicalDisks" and (keys_unsorted | .[1]) == "Partitions"
  and (keys_unsorted | last) == "Size" and .Partitions[0].PartSize == "5" and .Partitions[0].PartType == "EFI"
  and .LogicalDisks[0].MountPoint == "/" and .LogicalDisks[0].VolumeSerial == "S"' "$(sed -n 2p <<< "$out")"
out=$(record logical-disk '{"unit":"/Volumes/X","driveType":"SSD","serial":"U"}')
expect "logical disk tree" '(keys_unsorted) == ["freeSpace","totalSpace","fileSystem","mountPoint","type","volumeName",
  "volumeSerial"] and .mountPoint == "/Volumes/X"' "$(sed -n 2p <<< "$out")"
out=$(record partition '{"order":"2","hasFileSystem":"1"}')
expect "partition" '.order == 2 and .hasFileSystem == true and (keys | length) == 10' "$(sed -n 1p <<< "$out")"

# Memory: exactly eight numbers; a slot count beyond 16 bits reads 0.
out=$(record memory '{"slotCount":"70000","maxRam":"36507222016","physicalMemorySize":"12abc"}')
expect "memory JSON" '(to_entries | length) == 8 and all(.[]; type == "number") and .slotCount == 0
  and .maxRam == 36507222016 and .physicalMemorySize == 0' "$(sed -n 1p <<< "$out")"
expect "memory tree" '(keys_unsorted) == ["Devices","PageFree","PageSize","PhysicalFree","PhysicalSize","MaxCapacity",
  "VirtualFree","VirtualSize"] and .MaxCapacity == "36507222016"' "$(sed -n 2p <<< "$out")"
out=$(record memory-device '{"bank":"BANK 0","speed":"6400","handler":"1A"}')
[ "$(wc -l <<< "$out")" -eq 1 ] || { echo "FAILED: a memory device has no tree form" >&2; exit 1; }
expect "memory device" '(keys | length) == 10 and .speed == 6400 and .bank == "BANK 0"' "$out"

# Processor: null lists, vpro written but not read, the status as a number text.
out=$(record processor '{"model":"Apple M2","state":"4","vpro":"AMT","cache":[{"size":"3000000000","level":"1"}]}')
expect "processor JSON" '.features == null and (has("vpro") | not) and .cache[0].size == 0 and .cache[0].level == 1' \
  "$(sed -n 1p <<< "$out")"
expect "processor tree" '(keys_unsorted) == ["Id","Manufacturer","Version","Populated","Status","Cores","Speed"]
  and .Status == "4" and .Version == "Apple M2"' "$(sed -n 2p <<< "$out")"

# Setup: twenty members, all strings but "locked"; the five-key tree.
out=$(record setup '{"locked":"1","baseBoardProduct":"Board","systemProduct":"Mac","chassisSerial":"lost","systemManufacturer":"S"}')
expect "setup JSON" '(to_entries | length) == 20 and .locked == true
  and all(to_entries[]; (.key == "locked") or (.value | type) == "string") and .chassisSerial == ""' "$(sed -n 1p <<< "$out")"
expect "setup tree" '(keys_unsorted) == ["BaseboardManufacturer","ChassisManufacturer","Model","Serial","SystemManufacturer"]
  and .Model == "Board" and .SystemManufacturer == "S"' "$(sed -n 2p <<< "$out")"
out=$(record port '{"erd":"USB-C","name":"J1","type":"USB"}')
expect "port" '. == {"erd":"USB-C","name":"J1","type":"USB"}' "$out"

# First inventory: eleven keys in order, no operating system, every scalar a string.
tree=$("$probe" first-inventory-tree "$fixtures/inventory/first_inventory.json")
expect "first-inventory keys" '(keys_unsorted) == ["Processor","Disk","NetworkAdapter","Memory","Setup","DeviceName",
  "DeviceType","Domain","AgentProfile","AgentVersion","MoreInformation"]' "$tree"
expect "first-inventory scalars" '[.. | scalars] | all(type == "string")' "$tree"
expect "first-inventory values" '.AgentProfile == "5000000000" and .NetworkAdapter == "" and .Memory.Devices == "2"
  and (.Processor[0] | has("Vpro") | not) and .Processor[0].Status == "4" and .Disk[0].Partitions[0].HasFileSystem == "true"' "$tree"
if grep -q -e buildType -e "macOS Ventura" <<< "$tree"; then echo "FAILED: the tree holds the operating system" >&2; exit 1; fi

# Installed applications: the fixture is a valid property list; the records match plistlib's reading.
apps="$fixtures/tools/system_profiler/SPApplicationsDataType.xml"
xmllint --noout "$apps"
"$probe" installed-apps "$apps" > "$work/apps.jsonl"
python3 - "$apps" "$work/apps.jsonl" <<'PY'
import calendar, json, plistlib, subprocess, sys
with open(sys.argv[1], "rb") as f:
    items = [a for t in plistlib.load(f) for a in t.get("_items", []) if "_name" in a]
records = [json.loads(line) for line in open(sys.argv[2], encoding="utf-8")]
assert len(records) == len(items), (len(records), len(items))
lower = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")
for app, rec in zip(items, records):
    version = app.get("version", "").strip()
    assert rec["name"] == app["_name"].translate(lower), (rec, app)
    assert rec["version"] == version, (rec, app)
    assert rec["sourcePath"] == app["path"].strip(), (rec, app)
    assert rec["softwareKey"] == "Mac-%s--%s" % (app["path"].strip(), version), rec
    assert rec["date"] == calendar.timegm(app["lastModified"].timetuple()) * 1000, rec
    assert rec["manufacturer"] == rec["company"], rec
    # The stored uninstall line, split by sh, gives back the path as one word.
    words = subprocess.run(["sh", "-c", 'eval "set -- $1"; printf "%s\\0" "$@"', "sh", rec["uninstallString"]],
                           check=True, capture_output=True).stdout.decode().split("\0")[:-1]
    assert words == ["sudo", "rm", "-rf", app["path"].strip()], (words, rec["uninstallString"])
by_name = {r["name"]: r["manufacturer"] for r in records}
assert by_name["foo tool"] == "Foo Corp" and by_name["safari"] == "Apple Inc." and by_name["sketchy"] == "Jane Roe", by_name
PY

# No tool output (a host without the tool): nothing, and one error line in the agent's log.
: > "$work/empty.txt"
[ -z "$("$probe" installed-apps "$work/empty.txt")" ] || { echo "FAILED: records from empty output" >&2; exit 1; }
grep -q "Unable to read the installed applications" -r "$KORVEL_ROOT" || { echo "FAILED: no error line" >&2; exit 1; }
echo "probe inventory: ok"
