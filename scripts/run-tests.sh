#!/usr/bin/env bash
# Installs the dependencies, configures, builds and runs every test. Usage: scripts/run-tests.sh [ctest args]
set -euo pipefail
cd "$(dirname "$0")/.."

phase_start=$SECONDS
# One line per phase with its wall time, so a slow machine shows where the time goes.
phase_done() { echo "run-tests: $1 took $((SECONDS - phase_start)) s"; phase_start=$SECONDS; }

bash scripts/install-deps.sh
phase_done "installing the packages"
build=${KORVEL_BUILD_DIR:-build}
jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/korvel-ccache}

# The tests build unoptimised, with assertions and without debug information: that compiles in about
# half the time of an optimised build with debug information. scripts/run-sanitizers.sh covers the
# optimised build.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_DEBUG_INFO=OFF -DKORVEL_BUILD_TESTS=ON \
      -DKORVEL_WERROR=ON
cmake --build "$build" --parallel "$jobs"
phase_done "the build"

# The tests must never create the agent's real folders nor write into them: a marker made before
# any program of the build runs, and every entry newer than it afterwards, catch both.
real_folders=(/etc/Korvel "$HOME/Korvel")
marker=$(mktemp)
trap 'rm -f "$marker"' EXIT
declare -A existed=()
for folder in "${real_folders[@]}"; do [ -e "$folder" ] && existed[$folder]=1; done

# A smoke run of every fuzzer (KORVEL_FUZZ_SECONDS=0 skips it); before the tests, so that the
# test summary closes the output.
fuzz_seconds=${KORVEL_FUZZ_SECONDS:-20}
fuzz_status=0
if [ "$fuzz_seconds" != 0 ]; then
  # Under a root of its own, like every test.
  KORVEL_FUZZ_BUILD_DIR=$build bash Tests/Support/isolated_test.sh bash "$PWD/fuzz/run-fuzzers.sh" "$fuzz_seconds" ||
    fuzz_status=$?
  phase_done "the fuzz smoke run"
fi

status=0
# One processor slot per processor (cmake/Testing.cmake): at most $jobs tests compute at once, and the
# few that mostly wait on the clock run beside them.
resources=$(realpath "$build")/ctest-resources.json
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "0", "slots": %d}]}]}\n' "$jobs" \
  > "$resources"
# ctest prints its own wall time ("Total Test time"); its summary stays the last lines of the output.
ctest --test-dir "$build" --output-on-failure --parallel $((jobs + 10)) --resource-spec-file "$resources" \
      --timeout 300 "$@" || status=$?
for folder in "${real_folders[@]}"; do
  [ -e "$folder" ] || continue
  if [ -z "${existed[$folder]:-}" ]; then
    echo "TRIPWIRE: the test run created the agent's real folder $folder"
    status=1
  elif changed=$(find "$folder" -newer "$marker" 2>/dev/null | head -n 5) && [ -n "$changed" ]; then
    echo "TRIPWIRE: the test run wrote into the agent's real folder $folder:"
    echo "$changed" | sed 's/^/  /'
    status=1
  fi
done
[ $fuzz_status -eq 0 ] || { echo "fuzzing found a failure (see $build/fuzz-out)"; status=1; }
exit $status
