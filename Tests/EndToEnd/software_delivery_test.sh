#!/usr/bin/env bash
# "Software delivery": the whole run's agent (whole_run.sh) with the software-delivery plug-in, on the
# whole run's scenario with the pieces of software_delivery.json (software_delivery_step.sh). The
# first 8000 exchange brings execution 501, whose package is downloaded, verified, run, reported and
# cleaned up, and execution 502, whose package bytes do not match the server's record; the step's
# checks are delivery_step_check's.
# Usage: software_delivery_test.sh BIN_FOLDER
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/peers.sh"
. "$here/whole_run.sh"
. "$here/software_delivery_step.sh"

# Below the test's own root (the launcher sets KORVEL_ROOT), as everything the run writes.
scratch=$(mktemp -d "${KORVEL_ROOT:-${TMPDIR:-/tmp}}/delivery-XXXXXX")
finish() { rm -rf "$scratch"; wr_finish; }
trap 'rm -rf "$scratch"' EXIT
delivery_scenario "$WR_SCENARIO_DEFAULT" "$scratch/scenario.json" || { echo "FAIL: no scenario"; exit 1; }
WR_PLUGIN="$WR_PLUGIN $DELIVERY_PLUGIN"
whole_run_init "$bin" "$scratch/scenario.json" || { echo "FAIL: the peers did not start"; exit 1; }
trap finish EXIT
# The clean-up's own lines are debug lines.
mkdir -p "$H_SERVICE/logs"
printf '5\n' > "$H_SERVICE/logs/LogLevel.log"
whole_run_start 240 || { echo "FAIL: the service did not start"; exit 1; }
wait_until 120 test -s "$WR_DATA/guid.bin" || wr_fail "the agent did not register within 120 s"
delivery_step_check 180
whole_run_stop
echo "software delivery: $WR_FAILURES failure(s)"
[ "$WR_FAILURES" = 0 ]
