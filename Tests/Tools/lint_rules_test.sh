#!/usr/bin/env bash
# The seam lint over a scratch tree: one source line per case, and whether the lint must refuse it.
set -euo pipefail
lint=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

check() {  # check refuse|pass FOLDER LINE
  local expected=$1 folder=$2 line=$3 status=0
  rm -rf "$tree/Base"
  mkdir -p "$tree/$folder"
  printf '%s\n' "$line" > "$tree/$folder/Case.cpp"
  KORVEL_LINT_ROOT=$tree bash "$lint" > "$tree/out" 2>&1 || status=$?
  if { [ "$expected" = refuse ] && [ $status -eq 0 ]; } || { [ "$expected" = pass ] && [ $status -ne 0 ]; }; then
    echo "FAIL: expected $expected in $folder: $line"
    sed 's/^/    /' "$tree/out"
    failures=$((failures + 1))
  fi
}

util=Base/Common/Util
check refuse $util 'auto now = std::chrono::steady_clock::now();'
check refuse $util 'std::this_thread::sleep_until(deadline);'
check refuse $util 'const char* home = std::getenv("HOME");'
check refuse $util 'const char* home = secure_getenv("HOME");'
check refuse $util 'clock_gettime(CLOCK_MONOTONIC, &start);'
check pass   $util 'clock_gettime(CLOCK_MONOTONIC, &start);  // lint: signal-safe'
check refuse $util 'auto later = std::chrono::steady_clock::now();  // lint: signal-safe'
check refuse $util 'run("/bin/sh");'
check refuse $util 'exists("/sys/firmware/dmi/tables");'
check refuse $util 'open("/proc/self/status");'
check refuse $util 'open("/dev/mem");'
check refuse $util 'open("/etc/passwd");'
check pass   $util 'const auto base = Platform::SystemPath("/etc") / "Korvel";'
check refuse $util 'const auto base = Platform::SystemPath("/etc") / "/tmp/x";'
check refuse $util 'Copy(Platform::SystemPath("/etc"), "/var/backup");'
check pass   $util 'KLOG_INF("/dev/mem found, about to get data from firmware table");'
check pass   $util '// reads "/proc/self/exe" through the platform'
check pass   $util 'const std::string name = "/device";'
check pass   Base/Common/Platform 'const char* home = std::getenv("HOME"); open("/proc/self/exe");'

[ $failures -eq 0 ] || { echo "0 passed, 1 failed"; exit 1; }
echo "1 passed, 0 failed"
