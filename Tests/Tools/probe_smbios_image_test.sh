#!/usr/bin/env bash
# The physical-memory image of an SMBIOS dump (smbios-image) as the agent reads it back through
# "dev/mem" below its root, scanning the legacy range: dmidecode reads the same table from the
# read-back as from the dump, serials replaced where asked, and the hash follows the serial.
# Usage: probe_smbios_image_test.sh PROBE DUMP
set -euo pipefail
probe=$1
dump=$2
. "$(dirname "$0")/probe_test_lib.sh"
export LC_ALL=C.UTF-8 TZ=UTC0
work="$root/work"
mkdir -p "$work" "$root/dev"
dmi() { /usr/sbin/dmidecode --from-dump "$1" | grep -v "^Reading SMBIOS/DMI data from file"; }

# The image: 1 MiB, sparse, the entry point at 0xF0000.
"$probe" smbios-image "$dump" "$root/dev/mem" || fail "smbios-image"
[ "$(stat -c %s "$root/dev/mem")" = 1048576 ] || fail "image size $(stat -c %s "$root/dev/mem")"
[ "$(stat -c %b "$root/dev/mem")" -le 64 ] || fail "the image is not sparse: $(stat -c %b "$root/dev/mem") blocks"
[ "$(dd if="$root/dev/mem" bs=16 skip=$((0xF0000 / 16)) count=1 status=none | head -c 4)" = _SM_ ] ||
  fail "no entry point at 0xF0000"

# Read back through the platform's physical memory (no "sys/firmware/efi" below the root).
"$probe" smbios-table "$work/readback.bin" || fail "smbios-table read nothing: $(tail -5 "$log")"
grep -q "/dev/mem found, about to get data from firmware table" "$log" || fail "the firmware road was not taken"
diff <(dmi "$dump") <(dmi "$work/readback.bin") > "$work/diff" || fail "dmidecode reads another table: $(cat "$work/diff")"
grep -q "Serial Number: SER.123" <(dmi "$work/readback.bin") || fail "the dump's system serial"

# Serials replaced: only the system serial line differs (the dump has no baseboard, chassis or
# processor), the string set grew by the difference, and the hash is the MD5 of the new serial.
hashes=""
for serial in fleet-01 fleet-000002; do
  "$probe" smbios-image "$dump" "$root/dev/mem" --serial "$serial" || fail "smbios-image --serial $serial"
  "$probe" smbios-table "$work/readback-$serial.bin" || fail "smbios-table with serial $serial"
  [ "$(/usr/sbin/dmidecode --from-dump "$work/readback-$serial.bin" -s system-serial-number)" = "$serial" ] ||
    fail "dmidecode's system serial of the $serial image"
  changed=$(diff <(dmi "$dump") <(dmi "$work/readback-$serial.bin") | grep '^[<>]' | grep -v "structures occupying" || true)
  [ "$changed" = "$(printf '< \tSerial Number: SER.123\n> \tSerial Number: %s' "$serial")" ] ||
    fail "the $serial image changes more than the system serial: $changed"
  out=$("$probe" hwhash)
  want=$(printf %s "$serial" | md5sum | cut -c1-32)
  grep -qx "system: $serial" <<< "$out" || fail "hwhash serials of the $serial image: $out"
  grep -qx "hash: $want" <<< "$out" || fail "hash of the $serial image: $out (md5sum gives $want)"
  hashes="$hashes $want"
done
[ "$(echo $hashes | tr ' ' '\n' | sort -u | wc -l)" = 2 ] || fail "two serials, one hash: $hashes"

# An image cut short of the table: no table, and no crash.
truncate -s $((0xF0010)) "$root/dev/mem"
status=0
"$probe" smbios-table "$work/cut.bin" 2> "$work/cut.err" || status=$?
[ "$status" = 1 ] || fail "a cut image: status $status ($(cat "$work/cut.err"))"

# Not a dump: refused with a message.
printf 'not a dump' > "$work/bad.bin"
! "$probe" smbios-image "$work/bad.bin" "$work/bad.img" 2> "$work/bad.err" || fail "a file that is no dump was imaged"
grep -q "does not start with an SMBIOS 2.x entry point" "$work/bad.err" || fail "message: $(cat "$work/bad.err")"
echo "probe smbios image: ok"
