#!/usr/bin/env bash
# Installs the dependencies, configures, builds and runs every test. Usage: scripts/run-tests.sh [ctest args]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=${KORVEL_BUILD_DIR:-build}
jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/korvel-ccache}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BUILD_TESTS=ON
cmake --build "$build" --parallel "$jobs"

# A smoke run of every fuzzer (KORVEL_FUZZ_SECONDS=0 skips it); before the tests, so that the
# test summary closes the output.
fuzz_seconds=${KORVEL_FUZZ_SECONDS:-20}
fuzz_status=0
if [ "$fuzz_seconds" != 0 ]; then
  KORVEL_FUZZ_BUILD_DIR=$build bash fuzz/run-fuzzers.sh "$fuzz_seconds" || fuzz_status=$?
fi

# The tests must never create the agent's real folders.
before=$(ls -d /etc/Korvel "$HOME/Korvel" 2>/dev/null || true)
status=0
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 "$@" || status=$?
after=$(ls -d /etc/Korvel "$HOME/Korvel" 2>/dev/null || true)
if [ "$before" != "$after" ]; then
  echo "TRIPWIRE: the test run created the agent's real folders: $after"
  status=1
fi
[ $fuzz_status -eq 0 ] || { echo "fuzzing found a failure (see $build/fuzz-out)"; status=1; }
exit $status
