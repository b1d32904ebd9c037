#!/usr/bin/env bash
# The collectors through korvel_tabulo_probe on this Linux host: the accounts and groups against
# getent, the print queues of a configuration under the test root, the sections whose tools this
# host lacks, EDID lines decoded from standard input, and the daemons of folders under the test root
# against a child process of this script, and the login sessions of a login-records fixture under
# the test root.
set -euo pipefail
probe=$1
. "$(dirname "$0")/../Tools/probe_test_lib.sh"

users=$("$probe" collect users) || fail "collect users failed"
python3 - "$users" <<'PY' || fail "accounts differ from getent"
import json, subprocess, sys
document = json.loads(sys.argv[1])
def getent(database):
    return [line.split(":") for line in subprocess.run(["getent", database], capture_output=True, text=True,
                                                       check=True).stdout.splitlines()]
passwd, group = getent("passwd"), getent("group")
users = document["user"] or []
assert [u["userName"] for u in users] == [p[0] for p in passwd], "user names"
assert [u["description"] for u in users] == [p[4] for p in passwd], "comments"
assert all(u["enabled"] and not u["locked"] for u in users), "flags"
groups = document["group"] or []
assert [g["name"] for g in groups] == [g[0] for g in group], "group names"
members = [",".join(m["name"] for m in (g["user"] or [])) for g in groups]
assert members == [g[3] for g in group], "members"
PY

mkdir -p "$root/etc/cups/ppd"
printf '<DefaultPrinter Office_PS>\nInfo Front desk\nDeviceURI ipp://192.0.2.7/ipp/print\nMakeModel Generic PostScript Printer\n</DefaultPrinter>\n' \
  > "$root/etc/cups/printers.conf"
printf '*PCFileName: "GENPS.PPD"\n' > "$root/etc/cups/ppd/Office_PS.ppd"
printers=$("$probe" collect printers)
[ "$printers" = '{"printer":[{"description":" Front desk","driverName":"GENPS.PPD","manufacturer":"Generic","name":"Office_PS","port":"ipp://192.0.2.7/ipp/print"}]}' ] ||
  fail "printers: $printers"

# Tools this host does not have: the collectors' empty lists, one error line for the volumes.
[ "$("$probe" collect drives)" = '{"unitMappings":null}' ] || fail "drives"
grep -q "Error getting network drives info" "$log" || fail "no volume error line"
[ "$("$probe" collect shares)" = '{"sharedResources":null}' ] || fail "shares"
[ "$("$probe" collect cdrom)" = '{"cdrom":null}' ] || fail "cdrom"
[ "$("$probe" collect displays)" = '{"displays":null}' ] || fail "displays"
[ "$("$probe" collect keyboards)" = '{"keyboard":null}' ] || fail "keyboards"
[ "$("$probe" collect usb)" = '{"drivers":null}' ] || fail "usb"
"$probe" collect nothing >/dev/null 2>&1 && fail "an unknown section was accepted"

block=00ffffffffffff0010ac32a0010203040c190104
block+=$(printf '%0140d' 0)
block+=000000fc004445534b2055323431350a2020
block+=000000ff00374d54303138360a2020202020
block+=0000
edid=$(printf '%s\nabc\n%s\n' "$block" "$block" | TZ=UTC "$probe" edid)
expected='{"date":1427846400000,"manufacturer":"DEL","model":"DELa032","name":"DESK U2415\n  ","revision":"1.4","serial":"7MT0186\n     "}'
[ "$edid" = "$expected"$'\n'"$expected" ] || fail "edid: $edid"
grep -q "Skipping display with incomplete EDID data (3 hex digits)" "$log" || fail "no skipped line"
# The daemons: a running child's program reads "Running"; the same file named through Debian's
# merged /usr is another path and reads "Stopped"; the system folder's records come first.
mkdir -p "$root/Library/LaunchDaemons" "$root/System/Library/LaunchDaemons"
sleep 60 &
sleeper=$!
probe_on_exit "kill $sleeper"
python3 - "$root" <<'PY'
import plistlib, sys
root = sys.argv[1]
for folder, label, program, extra in [("Library", "com.x.usr", "/usr/bin/sleep", {}),
                                      ("Library", "com.x.bin", "/bin/sleep", {"Disabled": True}),
                                      ("System/Library", "com.x.system", None, {})]:
    entry = {"Label": label, **extra}
    if program:
        entry["Program"] = program
    with open("%s/%s/LaunchDaemons/%s.plist" % (root, folder, label), "wb") as out:
        plistlib.dump(entry, out)
PY
services=$("$probe" services) || fail "services failed"
python3 - "$services" <<'PY' || fail "services: $services"
import json, sys
records = [json.loads(line) for line in sys.argv[1].splitlines()]
got = [(r["name"], r["command"], r["state"], r["startupMode"]) for r in records]
assert got[0] == ("com.x.system", "", "Stopped", "Enabled"), got
assert sorted(got[1:]) == [("com.x.bin", "/bin/sleep", "Stopped", "Disabled"),
                           ("com.x.usr", "/usr/bin/sleep", "Running", "Enabled")], got
PY
# The login sessions: the terminal and console lines of the records, in file order, with this host's
# kernel and node names; the boot, run-level and init records are left out.
mkdir -p "$root/var/run"
utmpdump -r < "$(dirname "$0")/../Fixtures/utmp/sessions.txt" > "$root/var/run/utmp" 2> /dev/null ||
  fail "utmpdump could not write the login records"
sessions=$("$probe" sessions) || fail "sessions failed"
python3 - "$sessions" <<'PY' || fail "sessions: $sessions"
import json, os, sys
rows = [json.loads(line) for line in sys.argv[1].splitlines()]
assert rows[0] == ["Id", "Status", "UserName", "DomainName", "ClientName", "StationName", "Type"], rows[0]
names = [os.uname().sysname, os.uname().nodename]
want = [["1234", "alice", "10.0.0.2", "pts/1"], ["1300", "bob", "", "tty1"], ["1400", "carol", "", "console"],
        ["1500", "", "", "pts/2"], ["1600", "abcdefghijklmnopqrstuvwxyz012345", "host.example", "pts/3"],
        ["1700", "LOGIN", "", "ttyS0"]]
got = rows[1:]
assert [[r[0], r[2], r[3], r[6]] for r in got] == want, got
assert all(r[1] == "1" and r[4:6] == names for r in got), got
PY
: > "$root/var/run/utmp"
[ "$("$probe" sessions)" = '["Id","Status","UserName","DomainName","ClientName","StationName","Type"]' ] ||
  fail "an empty login database gave more than the titles"
echo ok
