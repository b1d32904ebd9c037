#!/usr/bin/env bash
# The hardware records of an SMBIOS dump made by python3 and of this machine, and the cloud instance
# id against the management-server stand-in's metadata scenario (loopback only).
set -euo pipefail
probe=$1
stand_in=$2
scenario=$3
. "$(dirname "$0")/probe_test_lib.sh"
export LC_ALL=C.UTF-8 TZ=UTC0

work="$root/work"
mkdir -p "$work"

# A "dmidecode --dump-bin" file of SMBIOS 3.0: system "Amazon EC2", a baseboard whose asset tag is
# the instance id, a locked notebook chassis, one USB port, one 8 GiB memory device of a
# system-memory array, and one processor without caches.
/usr/bin/python3 -S - "$work/smbios.bin" <<'PY'
import struct, sys
def structure(kind, handle, formatted, strings):
    body = bytes([kind, 4 + len(formatted)]) + struct.pack("<H", handle) + bytes(formatted)
    return body + b"".join(s + b"\0" for s in strings) + (b"" if strings else b"\0") + b"\0"
def area(length, fields):
    data = bytearray(length - 4)
    for offset, value, width in fields:
        data[offset - 4:offset - 4 + width] = value.to_bytes(width, "little")
    return data
system = area(0x1B, [(0x04, 1, 1), (0x06, 2, 1), (0x07, 3, 1), (0x19, 4, 1), (0x1A, 5, 1)])
system[4:20] = bytes(range(16))
table = (structure(1, 1, system, [b"Amazon EC2", b"1.0", b"SYS1", b"SKU9", b"EC2 family"]) +
         structure(2, 2, area(0x0F, [(0x04, 1, 1), (0x05, 2, 1), (0x08, 3, 1)]), [b"Amazon EC2", b"Board", b"i-0dump"]) +
         structure(3, 3, area(0x11, [(0x04, 1, 1), (0x05, 0x8A, 1), (0x0C, 3, 1)]), [b"Chassis Maker"]) +
         structure(8, 8, area(0x09, [(0x04, 1, 1), (0x06, 2, 1), (0x08, 16, 1)]), [b"J1", b"USB-C"]) +
         structure(16, 0x10, area(0x17, [(0x05, 3, 1), (0x0D, 1, 2)]), []) +
         structure(17, 0x11, area(0x28, [(0x04, 0x10, 2), (0x0C, 0x2000, 2), (0x12, 0x1A, 1), (0x10, 1, 1)]), [b"DIMM0"]) +
         structure(4, 4, area(0x30, [(0x06, 0xFE, 1), (0x10, 1, 1), (0x14, 2600, 2), (0x18, 0x41, 1),
                                     (0x1A, 0xFFFF, 2), (0x1C, 0xFFFF, 2), (0x1E, 0xFFFF, 2),
                                     (0x23, 0xFF, 1), (0x25, 64, 1), (0x28, 0x101, 2), (0x2A, 300, 2)]),
                   [b"Graviton"]) +
         structure(127, 0xFFFF, b"", []))
intermediate = b"_DMI_" + b"\0" + struct.pack("<HIH", len(table), 0x20, 7) + bytes([0x30])
intermediate = intermediate[:5] + bytes([(-sum(intermediate)) & 0xFF]) + intermediate[6:]
head = b"_SM_" + b"\0" + bytes([0x1F, 3, 0]) + struct.pack("<H", 0x40) + b"\0" + b"\0" * 5
entry = bytearray(head + intermediate)
entry[4] = (-sum(entry)) & 0xFF
open(sys.argv[1], "wb").write(bytes(entry) + b"\0" * (0x20 - len(entry)) + table)
PY

# check OUTPUT KIND.KEY=VALUE ...: each member of the first record of that kind has that value
# (texts as they are, other values as JSON). One interpreter for all of them.
check() {
  /usr/bin/python3 -S - "$@" <<'PY2'
import json, sys
records = {}
for line in sys.argv[1].splitlines():
    kind, _, rest = line.partition(": ")
    if rest.startswith("{") and kind not in records:
        records[kind] = json.loads(rest)
    elif kind == "road":
        records["road"] = {"road": rest}
for expectation in sys.argv[2:]:
    path, _, expected = expectation.partition("=")
    kind, _, key = path.partition(".")
    value = records.get(kind, {}).get(key)
    text = value if isinstance(value, str) else json.dumps(value)
    if text != expected:
        sys.exit("FAIL: %s is %s, not %s" % (path, text, expected))
PY2
}

out=$("$probe" hardware --dmi-dump "$work/smbios.bin")
check "$out" road.road=smbios setup.smbiosVersion=3.0 "setup.systemManufacturer=Amazon EC2" setup.systemSku=SKU9 \
  setup.cloudId=i-0dump setup.chassisType=Notebook setup.locked=true setup.chassisSecurity=None \
  setup.systemId=03020100-0504-0706-0809-0A0B0C0D0E0F port.type=USB port.erd=USB-C \
  memoryDevice.size=8589934592 memoryDevice.type=DDR4 memory.slotCount=1 processor.family=ARMv8 \
  processor.coreCount=300 processor.speed=2600000000 || fail "the records of the dump: $out"

# dmidecode reads the same dump the same way.
if [ -x /usr/sbin/dmidecode ]; then
  [ "$(/usr/sbin/dmidecode --from-dump "$work/smbios.bin" -s chassis-type)" = Notebook ] || fail "dmidecode chassis type"
  [ "$(/usr/sbin/dmidecode --from-dump "$work/smbios.bin" -s baseboard-asset-tag)" = i-0dump ] || fail "dmidecode tag"
fi

# This machine: one road or the other, every record written.
out=$("$probe" hardware 2>/dev/null)
grep -qE '^road: (smbios|alternative)$' <<< "$out" || fail "this machine's road: $out"
grep -q '^memory: {' <<< "$out" || fail "this machine's memory: $out"
grep -q '^setup: {' <<< "$out" || fail "this machine's setup: $out"

# The cloud id against the stand-in.
coproc STAND_IN { exec /usr/bin/python3 -S "$stand_in" --port 0 --lifetime 120 --scenario "$scenario" --log "$work/requests.jsonl" 2>"$work/stand-in.err"; }
probe_on_exit "kill $STAND_IN_PID"
read -r port <&"${STAND_IN[0]}"
[ "$("$probe" cloudid --aws "127.0.0.1:$port" --manufacturer "Amazon EC2")" = i-0123 ] || fail "aws id"
[ "$("$probe" cloudid --gcp "127.0.0.1:$port" --manufacturer Google)" = 1234 ] || fail "gcp id"
[ "$("$probe" cloudid --aws "127.0.0.1:$port" --manufacturer Xen --version 4.2.amazon)" = i-0123 ] || fail "xen id"
[ "$("$probe" cloudid --manufacturer "Microsoft Corporation" --product "Virtual Machine" --uuid U-1)" = U-1 ] || fail "azure id"
[ "$("$probe" cloudid --aws "127.0.0.1:$port" --manufacturer "Apple Inc.")" = "" ] || fail "a mac has no id"
[ "$(grep -c '"target": "/latest/api/token"' "$work/requests.jsonl")" = 2 ] || fail "token requests: $(cat "$work/requests.jsonl")"
grep -q '"X-aws-ec2-metadata-token", "AQAEAtoken-secret-123=="' "$work/requests.jsonl" || fail "the id request carries the token"
! grep -q 'AQAEAtoken-secret-123' "$log" || fail "the token reached the log"

# The default addresses: refused before any name lookup or connection.
for manufacturer in "Amazon EC2" Google; do
  [ "$("$probe" cloudid --manufacturer "$manufacturer")" = "" ] || fail "$manufacturer at its default address"
done
grep -q 'Destination 169.254.169.254 refused: test builds connect to loopback only' "$log" || fail "no refusal of the AWS address"
grep -q 'Destination metadata.google.internal refused: test builds connect to loopback only' "$log" || fail "no refusal of the Google host"
! grep -q 'Resolving 169.254.169.254\|Resolving metadata.google.internal' "$log" || fail "a default address was resolved"
if command -v ss >/dev/null; then
  [ -z "$(ss -Htn dst 169.254.169.254 2>/dev/null)" ] || fail "a connection to the metadata address"
fi
echo "probe hardware: ok"
