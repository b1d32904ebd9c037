#!/usr/bin/env bash
# The power-management store and consumption section on a real agent database (WAL):
#  - UpdatePolicy of 7 plans x 24 schedule entries x 3 actions and 50 programs, beside sqlite3 running
#    the same statements one transaction each (and all in one transaction), both with the agent's
#    connection settings (WAL, synchronous NORMAL); goal: within 1.5x the one-per-transaction time
#    (best of 5).
#  - PowerSection::GetEnergyInfo over 30 days with a status change a minute (43,200 rows), beside a
#    python3 sweep-line over the same rows; goals: the same minutes, under 1 s, at most 0.2x python.
# usage: bench/voltaro.sh BUILD_DIR   (configured with tests)
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
probe=$build/bin/korvel_voltaro_probe
[ -x "$probe" ] || { echo "build korvel_voltaro_probe first"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C KORVEL_ROOT=$work/root KORVEL_TESTING=1
mkdir -p "$KORVEL_ROOT"
database="$KORVEL_ROOT/etc/Korvel/Korvel AGENT 9/data/Agent.9.25.1.0.sqlite3"

# The policy and the same statements as sqlite3 input.
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
types = ["TurnOffDisplay", "Shutdown", "Restart"]
days = ["sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"]
plans = [{"id": 100 + p, "name": f"Plan {p}", "description": f"Plan number {p}",
          "energyAction": [{"actionType": types[a], "behavior": "ByInactivity", "waitTime": 10 + a, "message": f"m{a}"}
                           for a in range(3)],
          "scheduler": [{"day": days[p], "hour": h} for h in range(24)]} for p in range(7)]
apps = [{"exeFileName": f"app{i}.exe"} for i in range(50)]
policy = {"id": 42, "updateDate": 1700000000000,
          "settings": {"energy": {"energyPlan": plans},
                       "forbiddenPrograms": {"message": "No", "application": apps},
                       "restrictions": {"allowUsb": False}}}
open(f"{work}/policy.json", "w").write(json.dumps(policy))
# The agent's connection settings (WAL, synchronous NORMAL, foreign keys).
SETTINGS = "PRAGMA foreign_keys = ON;\nPRAGMA synchronous = NORMAL;\n"
sql = []
for table in ["VOLTARO_TRACK_FORBIDDEN_PROGRAMS", "VOLTARO_TRACK_USB", "VOLTARO_FORBIDDEN_PROGRAMS",
              "VOLTARO_SCHEDULE_PLAN", "VOLTARO_POWER_PLAN", "VOLTARO_POWER_POLICY"]:
    sql.append(f"DELETE FROM {table};")
sql.append("DELETE FROM VOLTARO_DATA WHERE name IN ('VOLTARO_POLICY_ID','VOLTARO_POLICY_MODIFICATION_DATE');")
for p, plan in enumerate(plans):
    sql.append(f"INSERT INTO VOLTARO_POWER_POLICY (id_plan, id_power, name, description) "
               f"VALUES (42, {plan['id']}, '{plan['name']}', '{plan['description']}');")
    sql.append(f"SELECT id FROM VOLTARO_POWER_POLICY WHERE id_power = {plan['id']} ORDER BY id;")
    for h in range(24):
        sql.append(f"INSERT INTO VOLTARO_SCHEDULE_PLAN (day, hour, id_power_policy) "
                   f"VALUES ({p}, {h}, (SELECT max(id) FROM VOLTARO_POWER_POLICY));")
    for a in range(3):
        sql.append(f"INSERT INTO VOLTARO_POWER_PLAN (type, message, duration, behavior, id_plan_policy) "
                   f"VALUES ({[1, 5, 8][a]}, 'm{a}', {10 + a}, 2, (SELECT max(id) FROM VOLTARO_POWER_POLICY));")
for app in apps:
    sql.append(f"INSERT INTO VOLTARO_FORBIDDEN_PROGRAMS (name, message) VALUES ('{app['exeFileName']}', 'No');")
for name, value in [("POWER_ALLOWED", 1), ("FORBIDDEN_PROGRAMS_ALLOWED", 1), ("USB_STORAGE_ALLOWED", 0),
                    ("VOLTARO_POLICY_ID", 42), ("VOLTARO_POLICY_MODIFICATION_DATE", 1700000000000)]:
    sql.append(f"SELECT count(*) FROM VOLTARO_DATA WHERE name = '{name}';")
    sql.append(f"UPDATE VOLTARO_DATA SET value = {value} WHERE name = '{name}';")
open(f"{work}/each.sql", "w").write(SETTINGS + "\n".join(sql) + "\n")
open(f"{work}/one.sql", "w").write(SETTINGS + "BEGIN;\n" + "\n".join(sql) + "\nCOMMIT;\n")
print(f"statements: {len(sql)}", file=sys.stderr)
PY

"$probe" store "$work/policy.json" > /dev/null
[ "$(sqlite3 "$database" 'PRAGMA journal_mode')" = wal ] || sqlite3 "$database" 'PRAGMA journal_mode=WAL' > /dev/null
best() { sort -g | head -1; }
store=$(for _ in 1 2 3 4 5; do "$probe" store "$work/policy.json" | sed 's/.* seconds //'; done | best)
each=$(for _ in 1 2 3 4 5; do python3 -c '
import subprocess, sys, time
s = time.perf_counter(); subprocess.run(["sqlite3", sys.argv[1]], stdin=open(sys.argv[2]), stdout=subprocess.DEVNULL, check=True)
print(time.perf_counter() - s)' "$database" "$work/each.sql"; done | best)
one=$(for _ in 1 2 3 4 5; do python3 -c '
import subprocess, sys, time
s = time.perf_counter(); subprocess.run(["sqlite3", sys.argv[1]], stdin=open(sys.argv[2]), stdout=subprocess.DEVNULL, check=True)
print(time.perf_counter() - s)' "$database" "$work/one.sql"; done | best)
"$probe" store "$work/policy.json" > /dev/null
rows=$(sqlite3 "$database" 'SELECT (SELECT count(*) FROM VOLTARO_SCHEDULE_PLAN) || " " || (SELECT count(*) FROM VOLTARO_POWER_PLAN) || " " || (SELECT count(*) FROM VOLTARO_FORBIDDEN_PROGRAMS)')

# 30 days of history a minute apart, the generator's plan, the last request 30 days ago.
now=$(date +%s)
python3 "$here/../Tests/Voltaro/power_sweep.py" generate 30 "$now" 7 > "$work/track.json"
python3 - "$work/track.json" > "$work/track.sql" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
print("BEGIN; DELETE FROM VOLTARO_POWER_STATUS; DELETE FROM VOLTARO_SCHEDULE_PLAN;")
print("DELETE FROM VOLTARO_DATA WHERE name = 'VOLTARO_LAST_INVENTORY_REQUEST';")
print(f"INSERT INTO VOLTARO_DATA (name, value) VALUES ('VOLTARO_LAST_INVENTORY_REQUEST', {doc['lastRequest']});")
for day, hours in doc["plan"].items():
    for hour, plan in hours.items():
        print(f"INSERT INTO VOLTARO_SCHEDULE_PLAN (day, hour, id_power_policy) VALUES ({day}, {hour}, {plan});")
for status, date in doc["track"]:
    print(f"INSERT INTO VOLTARO_POWER_STATUS (status, date) VALUES ({status}, {date});")
print("COMMIT;")
PY
sqlite3 "$database" < "$work/track.sql"
energy=1000
energy_read=0
for _ in 1 2 3; do
  "$probe" energy > "$work/energy.json" 2> "$work/energy.err"
  read -r _ _ seconds _ _ reading < "$work/energy.err"
  if awk "BEGIN{exit !($seconds < $energy)}"; then energy=$seconds; energy_read=$reading; fi
done
done_at=$(date +%s)
python3 - "$work/track.json" "$done_at" > /dev/null <<'PY'
import json, sys
doc = json.load(open(sys.argv[1])); doc["now"] = int(sys.argv[2]); json.dump(doc, open(sys.argv[1], "w"))
PY
python3 "$here/../Tests/Voltaro/power_sweep.py" "$work/track.json" > "$work/sweep.json" 2> "$work/sweep.err"
sweep=$(sed -n 's/^sweep seconds //p' "$work/sweep.err")
python3 - "$work/energy.json" "$work/sweep.json" "$store" "$each" "$one" "$energy" "$sweep" "$rows" "$energy_read" <<'PY'
import json, sys
probe, reference = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
store, each, one, energy, sweep = map(float, sys.argv[3:8])
ours = [[h["date"] // 1000, h["on"], h["off"], h["sleep"], h["planId"]] for d in probe for h in (d["timer"] or [])]
theirs = [[h[0], round(h[1], 2), round(h[2], 2), round(h[3], 2), h[4]] for d in reference for h in d["hours"]]
# The probe ran a few seconds before the reference's "now": only the current hour may differ.
same = len(ours) >= 500 and ours[:-1] == theirs[:len(ours) - 1] and len(theirs) - len(ours) in (0, 1)
print(f"UpdatePolicy (rows {sys.argv[8]}): {store:.3f} s; sqlite3 one per transaction {each:.3f} s "
      f"({store / each:.2f}x, goal <= 1.5: {'met' if store <= 1.5 * each else 'NOT met'}); one transaction {one:.3f} s")
reading = float(sys.argv[9])
print(f"GetEnergyInfo over 43,200 rows: {energy:.3f} s, of which the table read {reading:.3f} s "
      f"(goal < 1 s: {'met' if energy < 1 else 'NOT met'}); "
      f"python sweep {sweep:.3f} s ({energy / sweep:.2f}x, goal <= 0.2: {'met' if energy <= 0.2 * sweep else 'NOT met'}; "
      f"without the read {(energy - reading) / sweep:.2f}x); "
      f"hours {len(ours)}, same minutes: {'yes' if same else 'NO'}")
sys.exit(0 if same else 1)
PY
