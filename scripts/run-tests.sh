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

# The tests must never create the agent's real folders.
before=$(ls -d /etc/Korvel "$HOME/Korvel" 2>/dev/null || true)
status=0
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 "$@" || status=$?
after=$(ls -d /etc/Korvel "$HOME/Korvel" 2>/dev/null || true)
if [ "$before" != "$after" ]; then
  echo "TRIPWIRE: the test run created the agent's real folders: $after"
  status=1
fi
exit $status
