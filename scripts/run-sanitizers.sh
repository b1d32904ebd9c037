#!/usr/bin/env bash
# Builds the tests with AddressSanitizer + UndefinedBehaviorSanitizer and runs every test that is
# not slow; then builds the tests of the threaded areas (action system, I/O, module loader, core
# runtime, configuration, communication, asset-inventory plug-in, identification, IPC, core actions,
# communication facade, administration) with ThreadSanitizer and runs those. Not
# part of CI (it takes long); run it before finishing any change that adds threads or parses
# outside input. Exit status 1 when a build or any test fails.
# Usage: scripts/run-sanitizers.sh [asan|tsan]...   (both when none is given)
# Environment: KORVEL_SANITIZER_JOBS (parallel jobs, default nproc), KORVEL_ASAN_BUILD_DIR
# (default build-asan), KORVEL_TSAN_BUILD_DIR (default build-tsan), KORVEL_SANITIZER_AREAS (Tests/
# folder names, space separated: both kinds build and run only those areas' tests).
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=${KORVEL_SANITIZER_JOBS:-$(nproc)}
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(asan tsan)

# A sanitizer report ends the test with a failure; leaks count, and every UBSan finding stops.
# scripts/asan.supp and scripts/lsan.supp list the reports that are not faults of this code (each
# with its reason).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:suppressions=$PWD/scripts/asan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# scripts/tsan.supp lists the reports that are not races of this code (each with its reason).
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=0:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}

configure() {  # configure FOLDER SANITIZERS
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BUILD_TESTS=ON -DKORVEL_WERROR=ON \
        -DKORVEL_SANITIZE="$2" > "$1.configure.log" 2>&1 || { cat "$1.configure.log"; return 1; }
}

# The test targets of the given labels: the binaries ctest would run for them, and the programs the
# area's shell tests run, found by name in the folder's CMakeLists.txt (one area folder per label).
targets_of_areas() {
  local area
  for area in "$@"; do
    sed -nE 's/^\s*(korvel_add_test|add_executable)\(([A-Za-z0-9_]+).*/\2/p' "Tests/$area/CMakeLists.txt"
    grep -oE '\$<TARGET_FILE(_DIR)?:[A-Za-z0-9_.]+>' "Tests/$area/CMakeLists.txt" | sed -E 's/.*:(.*)>/\1/'
  done | sort -u
}
# The ctest label expression of the given areas (each area's label is its folder name in lower case).
labels_of_areas() {
  local labels
  labels=$(printf '%s|' "${@,,}")
  echo "^(${labels%|})\$"
}
read -ra only_areas <<< "${KORVEL_SANITIZER_AREAS:-}"

status=0
failed=()

for kind in "${kinds[@]}"; do
  case $kind in
    asan)
      build=${KORVEL_ASAN_BUILD_DIR:-build-asan}
      configure "$build" address,undefined || { status=1; failed+=("asan: configure"); continue; }
      selection=()
      if [ ${#only_areas[@]} -gt 0 ]; then
        echo "== ASan+UBSan in $build: the tests of ${only_areas[*]} but the slow ones"
        mapfile -t targets < <(targets_of_areas "${only_areas[@]}")
        selection=(-L "$(labels_of_areas "${only_areas[@]}")")
      else
        echo "== ASan+UBSan in $build: every test but the slow ones"
        targets=(all)
      fi
      if ! cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"; then
        status=1; failed+=("asan: build"); continue
      fi
      ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 "${selection[@]}" -LE slow ||
        { status=1; failed+=("asan: tests (see $build/Testing/Temporary/LastTestsFailed.log)"); }
      ;;
    tsan)
      build=${KORVEL_TSAN_BUILD_DIR:-build-tsan}
      areas=(ActionSystem CoreActionSystem IO CoreModuleSystem CoreRuntime CoreConfiguration CommunicationSystem Tabulo Voltaro Delvar CoreIdentification PushChannels Administration IPC CoreActions CommunicationFacade Consent UserProgram Helvio)
      [ ${#only_areas[@]} -eq 0 ] || areas=("${only_areas[@]}")
      labels=$(labels_of_areas "${areas[@]}")
      echo "== ThreadSanitizer in $build: labels $labels"
      configure "$build" thread || { status=1; failed+=("tsan: configure"); continue; }
      mapfile -t targets < <(targets_of_areas "${areas[@]}")
      if ! cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"; then
        status=1; failed+=("tsan: build"); continue
      fi
      # -L takes a regular expression; the slow real-time checks stay out, the PKI fixture comes along.
      ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 -L "$labels" -LE slow ||
        { status=1; failed+=("tsan: tests (see $build/Testing/Temporary/LastTestsFailed.log)"); }
      ;;
    *)
      echo "unknown kind '$kind' (asan or tsan)" >&2
      exit 2
      ;;
  esac
done

if [ $status -eq 0 ]; then
  echo "sanitizers: all passed"
else
  echo "sanitizers: FAILED"
  printf '  %s\n' "${failed[@]}"
fi
exit $status
