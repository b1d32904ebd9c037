#!/usr/bin/env bash
# Code outside the platform seam never starts processes, sleeps, reads a clock or the environment
# directly, and never names an absolute system path except as the argument of Platform::SystemPath.
# A line ending in "// lint: signal-safe" may read the monotonic clock (code that runs inside a
# signal handler cannot use the platform). Log lines (KLOG_*) are messages, not paths.
set -uo pipefail
cd "${KORVEL_LINT_ROOT:-$(dirname "$0")/..}" || exit 2  # another tree: for the lint's own test

folders=()
for folder in Base CORE Modules UnixInstaller; do [ -d "$folder" ] && folders+=("$folder"); done
files=$(find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \) -not -path 'Base/Common/Platform/*' | sort)
[ -n "$files" ] || { echo "1 passed, 0 failed"; exit 0; }

status=0
report() { echo "lint: $1"; echo "$2" | sed 's/^/  /'; status=1; }
# Lines of grep -n output that are comments.
comment='^\S+:[0-9]+:\s*(//|///|\*)'

process='\b(popen|system|fork|vfork|execl|execlp|execle|execv|execvp|execve|posix_spawnp?)\s*\('
timing='sleep_for\s*\(|sleep_until\s*\(|system_clock::now\s*\(|steady_clock::now\s*\(|\bclock_gettime\s*\('
environment='\b(secure_)?getenv\s*\('
calls=$(grep -nHE "$process|$timing|$environment" $files | grep -vE "$comment" |
        grep -vE '\bclock_gettime\s*\(.*//\s*lint: signal-safe\s*$')
[ -z "$calls" ] || report "process, sleep, clock or environment call outside Base/Common/Platform" "$calls"

# The literal that is the argument of SystemPath is fine; any other literal on that line is not.
system_path='"/(etc|tmp|var|opt|usr|bin|sbin|sys|proc|dev|Applications|Library|Users|System|private)(/|")'
paths=$(grep -nHE "$system_path" $files | grep -vE "$comment" |
        sed -E 's/SystemPath\(\s*"[^"]*"/SystemPath(/g' | grep -E "$system_path" |
        grep -vE '^\S+:[0-9]+:\s*KLOG_[A-Z]+\s*\(')
[ -z "$paths" ] || report "absolute system path literal outside Platform::SystemPath" "$paths"

if [ $status -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi
exit $status
