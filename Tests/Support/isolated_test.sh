#!/usr/bin/env bash
# Runs one test command with a root of its own: a fresh temporary folder becomes KORVEL_ROOT, the
# working folder and (below it) HOME; KORVEL_TESTING=1 makes every program of the project refuse an
# unprefixed system path. The folder is removed afterwards (kept with KORVEL_KEEP_TEST_ROOT=1).
# ctest runs every test through this script (cmake/Testing.cmake). Usage: isolated_test.sh COMMAND [ARGS...]
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

root=$(mktemp -d "${TMPDIR:-/tmp}/korvel-ctest-XXXXXX") || { echo "isolated_test: no temporary folder" >&2; exit 1; }
mkdir -p "$root/home/tester"
export KORVEL_ROOT=$root KORVEL_TESTING=1 HOME=$root/home/tester LC_ALL=C.UTF-8 TZ=UTC0
unset KORVEL_CIPHER_MATERIAL

cd "$root" || exit 1
"$@"
status=$?
cd / || true
if [ "${KORVEL_KEEP_TEST_ROOT:-}" = 1 ]; then
  echo "isolated_test: root kept at $root" >&2
else
  rm -rf "$root"
fi
# A command ended by a signal ends this script by the same signal, so ctest reports it as such.
if [ $status -gt 128 ] && [ $status -lt 160 ]; then
  signal=$((status - 128))
  trap - "$signal" 2>/dev/null || true
  ulimit -c 0
  kill -s "$signal" $$ 2>/dev/null || true
fi
exit $status
