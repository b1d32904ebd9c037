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

delivery_run_init "$bin" delivery
whole_run_start 240 || { echo "FAIL: the service did not start"; exit 1; }
wait_until 120 test -s "$WR_DATA/guid.bin" || wr_fail "the agent did not register within 120 s"
delivery_step_check 180
whole_run_stop
echo "software delivery: $WR_FAILURES failure(s)"
[ "$WR_FAILURES" = 0 ]
