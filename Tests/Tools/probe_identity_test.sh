#!/usr/bin/env bash
# The hardware hash and UUID of an SMBIOS dump made by python3, checked against dmidecode's reading
# of the same dump and python's MD5; this machine's hash and first inventory.
set -euo pipefail
probe=$1
. "$(dirname "$0")/probe_test_lib.sh"
export LC_ALL=C.UTF-8 TZ=UTC0

work="$root/work"
mkdir -p "$work"

# dump FILE MINOR: a "dmidecode --dump-bin" file of SMBIOS 2.MINOR with chassis C1, system S1 (UUID
# bytes 00..0F), baseboard B1 and processor P1.
dump() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
path, minor = sys.argv[1], int(sys.argv[2])
def structure(kind, handle, formatted, strings):
    body = bytes([kind, 4 + len(formatted)]) + struct.pack("<H", handle) + bytes(formatted)
    return body + b"".join(s + b"\0" for s in strings) + (b"" if strings else b"\0") + b"\0"
def with_serial(size, offset):
    formatted = bytearray(size)
    formatted[offset - 4] = 1
    return formatted
system = with_serial(0x17, 0x07)
system[4:20] = bytes(range(16))
table = (structure(3, 3, with_serial(0x11, 0x07), [b"C1"]) + structure(1, 1, system, [b"S1"]) +
         structure(2, 2, with_serial(0x0B, 0x07), [b"B1"]) + structure(4, 4, with_serial(0x24, 0x20), [b"P1"]) +
         structure(127, 0xFFFF, b"", []))
intermediate = b"_DMI_" + b"\0" + struct.pack("<HIH", len(table), 0x20, 5) + bytes([0x20 | minor])
intermediate = intermediate[:5] + bytes([(-sum(intermediate)) & 0xFF]) + intermediate[6:]
head = b"_SM_" + b"\0" + bytes([0x1F, 2, minor]) + struct.pack("<H", 0x40) + b"\0" + b"\0" * 5
entry = bytearray(head + intermediate)
entry[4] = (-sum(entry)) & 0xFF
open(path, "wb").write(bytes(entry) + b"\0" * (0x20 - len(entry)) + table)
PY
}

field() {  # field NAME OUTPUT: the value of one "name: value" line
  sed -n "s/^$1: //p" <<< "$2"
}

dump "$work/smbios-2.7.bin" 7
out=$("$probe" hwhash --dmi-dump "$work/smbios-2.7.bin")
[ "$(field chassis "$out")" = C1 ] || fail "chassis serial: $out"
[ "$(field system "$out")" = S1 ] || fail "system serial: $out"
[ "$(field baseboard "$out")" = B1 ] || fail "baseboard serial: $out"
[ "$(field processor "$out")" = P1 ] || fail "processor serial: $out"
expected=$(printf %s C1S1B1P1 | python3 -c 'import hashlib, sys; print(hashlib.md5(sys.stdin.buffer.read()).hexdigest())')
[ "$(field hash "$out")" = "$expected" ] || fail "hash $(field hash "$out"), python gives $expected"
[ "$(field hash "$out")" = 5d6ee17d3edc8ddb5781bb36d759b4e8 ] || fail "hash of C1S1B1P1: $out"
[ "$(field uuid "$out")" = 03020100-0504-0706-0809-0A0B0C0D0E0F ] || fail "uuid: $out"

# dmidecode reads the same dump the same way (its UUID form for 2.6 and later is the agent's, in
# lower case).
if [ -x /usr/sbin/dmidecode ]; then
  for kind in chassis system baseboard; do
    theirs=$(/usr/sbin/dmidecode --from-dump "$work/smbios-2.7.bin" -s "$kind-serial-number")
    [ "$theirs" = "$(field "$kind" "$out")" ] || fail "dmidecode $kind serial '$theirs', probe '$(field "$kind" "$out")'"
  done
  theirs=$(/usr/sbin/dmidecode --from-dump "$work/smbios-2.7.bin" -s system-uuid)
  [ "${theirs^^}" = "$(field uuid "$out")" ] || fail "dmidecode uuid '$theirs', probe '$(field uuid "$out")'"
  theirs=$(/usr/sbin/dmidecode --from-dump "$work/smbios-2.7.bin" -t 4 | sed -n 's/^\s*Serial Number: //p')
  [ "$theirs" = P1 ] || fail "dmidecode processor serial '$theirs'"
fi

# SMBIOS 2.2: the processor is not read.
dump "$work/smbios-2.2.bin" 2
out=$("$probe" hwhash --dmi-dump "$work/smbios-2.2.bin")
[ "$(field processor "$out")" = "" ] || fail "processor read on 2.2: $out"
[ "$(field hash "$out")" = 04841b42e573f874f400c51440ccd9a5 ] || fail "hash on 2.2: $out"

# Files that are no dump.
printf 'not a dump' > "$work/bad.bin"
if "$probe" hwhash --dmi-dump "$work/bad.bin" 2> "$work/err"; then fail "a file without an entry point was taken"; fi
grep -q "entry point" "$work/err" || fail "no reason given: $(cat "$work/err")"
if "$probe" hwhash --dmi-dump "$work/missing.bin" 2> /dev/null; then fail "a missing dump was taken"; fi

# This machine: the same hash on every run; without a table or the macOS tools, the hash of one blank.
first=$("$probe" hwhash 2> /dev/null)
second=$("$probe" hwhash 2> /dev/null)
[ "$(field hash "$first")" = "$(field hash "$second")" ] || fail "the hash changed between runs"
[[ "$(field hash "$first")" =~ ^[0-9a-f]{32}$ ]] || fail "hash: $first"
if [ ! -e /dev/mem ] && ! command -v system_profiler > /dev/null && ! command -v ioreg > /dev/null; then
  [ "$(field hash "$first")" = 7215ee9c7d9dc229d2921a40e899ec5f ] || fail "host hash: $first"
  grep -q "^processor:  $" <<< "$first" || fail "host processor serial is not one blank: $first"
fi

# This machine's first inventory: the eleven keys in the server's order, the version, the profile.
inventory=$("$probe" first-inventory 5000000000 2> /dev/null | tail -n 1)
jq -e '(keys_unsorted) == ["Processor","Disk","NetworkAdapter","Memory","Setup","DeviceName","DeviceType","Domain",
  "AgentProfile","AgentVersion","MoreInformation"] and .AgentVersion == "9.25.2.2" and .AgentProfile == "5000000000"
  and .MoreInformation == ""' <<< "$inventory" > /dev/null || fail "first inventory: $inventory"
if ! command -v scutil > /dev/null; then
  name=$(uname -n | cut -d. -f1)
  jq -e --arg name "$name" '.DeviceName == $name' <<< "$inventory" > /dev/null || fail "device name, not $name: $inventory"
fi

# On a host without the Mac tools the harvest tells what the host knows: its adapters with their
# IPv4 addresses, the domain of its resolver file, no disk and a workstation.
if ! command -v system_profiler > /dev/null && ! command -v diskutil > /dev/null; then
  mkdir -p "$root/etc"
  [ -r /etc/resolv.conf ] && cp /etc/resolv.conf "$root/etc/resolv.conf"
  inventory=$("$probe" first-inventory 5000000000 2> /dev/null | tail -n 1)
  domain=""
  [ -r "$root/etc/resolv.conf" ] && domain=$(awk '/domain/ { gsub(/domain /, ""); print; exit }
                                                 /search/ { gsub(/search /, ""); print; exit }' "$root/etc/resolv.conf")
  jq -e --arg domain "$domain" '.Domain == $domain and .Disk == "" and .DeviceType == "Workstation"' \
    <<< "$inventory" > /dev/null || fail "domain \"$domain\", no disk, a workstation: $inventory"
  if command -v ip > /dev/null; then
    want=$(ip -4 -o addr show | awk '$2 != "lo" { split($4, address, "/"); print address[1] }' | sort)
    got=$(jq -r '.NetworkAdapter | if . == "" then [] else . end | .[] | .IpList | if . == "" then [] else . end
                 | .[] | .IpAddress' <<< "$inventory" | sort)
    [ "$got" = "$want" ] || fail "adapter addresses: got [$got], ip -4 addr has [$want]"
    jq -e '.NetworkAdapter == "" or (.NetworkAdapter | all(.Type != "Loopback"))' <<< "$inventory" > /dev/null \
      || fail "a loopback adapter: $inventory"
  fi
fi
echo "probe identity: ok"
