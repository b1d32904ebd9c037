#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++) and runs each for a number of seconds.
# Usage: fuzz/run-fuzzers.sh [seconds per target, default 20] [target name ...]
# Environment: KORVEL_FUZZ_JOBS, how many fuzzers run at once (default: the processor count).
# Inputs run up to 512 KiB long (deep nesting only shows in long inputs). Crash inputs are kept in
# $KORVEL_FUZZ_OUT (default <build>/fuzz-out); the exit status is 1 when any target fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
build=${KORVEL_FUZZ_BUILD_DIR:-build-fuzz}
out=${KORVEL_FUZZ_OUT:-$build/fuzz-out}

# An existing build folder (CI's) is reused: only the fuzzers are added to it.
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DKORVEL_BUILD_FUZZERS=ON > /dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BUILD_TESTS=OFF \
        -DKORVEL_BUILD_FUZZERS=ON > /dev/null
fi
cmake --build "$build" --target korvel_fuzzers --parallel "$(nproc)" > /dev/null

mkdir -p "$out"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for fuzzer in "$build"/fuzz/fuzz_*; do [ -x "$fuzzer" ] && names+=("$(basename "$fuzzer")"); done
fi

# One fuzzer per processor at a time, each for the full time; the results are printed in name order.
run_one() {  # run_one NAME: runs one fuzzer, writes its result line, exit status 1 on a failure
  local name=$1 fuzzer="$build/fuzz/$1" corpus="$out/$1-corpus" log="$out/$1.log" runs
  mkdir -p "$corpus"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=524288
              -artifact_prefix="$out/$name-" -print_final_stats=1 "$corpus")
  [ -d "fuzz/corpus/$name" ] && args+=("fuzz/corpus/$name")
  if "$fuzzer" "${args[@]}" > "$log" 2>&1; then
    runs=$(grep -ao "stat::number_of_executed_units: *[0-9]*" "$log" | grep -o '[0-9]*$' || echo "?")
    echo "$name: ok, $runs inputs in ${seconds} s" > "$out/$name.result"
  else
    { echo "$name: FAILED (log $log)"; grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -5 || true; } \
      > "$out/$name.result"
    return 1
  fi
}

parallel=${KORVEL_FUZZ_JOBS:-$(nproc)}
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  rm -f "$out/$name.result"
  run_one "$name" &
done
wait

status=0
for name in "${names[@]}"; do
  if [ -f "$out/$name.result" ]; then cat "$out/$name.result"; else echo "$name: FAILED (no result)"; fi
  grep -q ": ok," "$out/$name.result" 2>/dev/null || status=1
done
exit $status
