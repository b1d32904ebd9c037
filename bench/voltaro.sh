#!/usr/bin/env bash
# The power-management store and consumption section on a real agent database (WAL):
#  - UpdatePolicy of 7 plans x 24 schedule entries x 3 actions and 50 programs, beside sqlite3 running
#    the same statements one transaction each (and all in one transaction), both with the agent's
#    connection settings (WAL, synchronous NORMAL); goal: within 1.5x the one-per-transaction time
#    (best of 5).
#  - PowerSection::GetEnergyInfo over 30 days with a status change a minute (43,200 rows), beside a
#    python3 sweep-line over the same rows, each with its read of the tables (python3's sqlite3
#    module reads the rows, the plan and the last request from the same database); goals: the same
#    minutes, under 1 s, at most 0.2x python. Both are also shown without their read.
# usage: bench/voltaro.sh BUILD_DIR   (configured with tests)
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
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
# The reference reads what the section reads (the status rows in the order of their ids, the plan,
# the last request) from the database, then sweeps; the best of three, the read timed apart.
python3 - "$here/../Tests/Voltaro" "$database" "$done_at" > "$work/sweep.json" 2> "$work/sweep.err" <<'PY'
import json, sqlite3, sys, time
sys.path.insert(0, sys.argv[1])
import power_sweep
best = None
for _ in range(3):
    began = time.perf_counter()
    connection = sqlite3.connect(sys.argv[2])
    track = [[status, date] for _, status, date in
             connection.execute("SELECT id, status, date FROM VOLTARO_POWER_STATUS ORDER BY id")]
    plan = {}
    for day, hour, policy in connection.execute("SELECT day, hour, id_power_policy FROM VOLTARO_SCHEDULE_PLAN ORDER BY id"):
        plan.setdefault(str(day), {})[str(hour)] = policy
    (last,), = connection.execute("SELECT value FROM VOLTARO_DATA WHERE name = 'VOLTARO_LAST_INVENTORY_REQUEST'")
    connection.close()
    read = time.perf_counter()
    result = power_sweep.sweep({"lastRequest": int(last), "now": int(sys.argv[3]), "plan": plan, "track": track})
    ended = time.perf_counter()
    if best is None or ended - began < best[0]:
        best = (ended - began, read - began)
sys.stderr.write("sweep seconds %.6f read seconds %.6f\n" % best)
print(json.dumps(result))
PY
read -r _ _ sweep _ _ sweep_read < "$work/sweep.err"
python3 - "$work/energy.json" "$work/sweep.json" "$store" "$each" "$one" "$energy" "$sweep" "$rows" "$energy_read" \
  "$sweep_read" <<'PY' | bench_goals
import json, sys
probe, reference = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
store, each, one, energy, sweep = map(float, sys.argv[3:8])
ours = [[h["date"] // 1000, h["on"], h["off"], h["sleep"], h["planId"]] for d in probe for h in (d["timer"] or [])]
theirs = [[h[0], round(h[1], 2), round(h[2], 2), round(h[3], 2), h[4]] for d in reference for h in d["hours"]]
# The probe ran a few seconds before the reference's "now": only the current hour may differ.
same = len(ours) >= 500 and ours[:-1] == theirs[:len(ours) - 1] and len(theirs) - len(ours) in (0, 1)
print(f"UpdatePolicy (rows {sys.argv[8]}): {store:.3f} s; sqlite3 one per transaction {each:.3f} s "
      f"({store / each:.2f}x); one transaction {one:.3f} s")
reading, sweep_reading = float(sys.argv[9]), float(sys.argv[10])
print(f"GetEnergyInfo over 43,200 rows: {energy:.3f} s, of which the table read {reading:.3f} s; "
      f"python3 read and sweep {sweep:.3f} s, of which the read {sweep_reading:.3f} s ({energy / sweep:.2f}x; "
      f"without either read {(energy - reading) / (sweep - sweep_reading):.2f}x); "
      f"hours {len(ours)}, same minutes: {'yes' if same else 'NO'}")
print(f"goal {store / each:.2f} <= 1.5x UpdatePolicy / sqlite3 one statement per transaction")
print(f"goal {energy:.3f} < 1s GetEnergyInfo over 43,200 rows")
print(f"goal {energy / sweep:.2f} <= 0.2x GetEnergyInfo / python3 read and sweep")
print(f"goal {1 if same else 0} = 1 the same minutes as python3 (1 yes, 0 no)")
sys.exit(0 if same else 1)
PY
