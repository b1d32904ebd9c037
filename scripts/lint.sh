#!/usr/bin/env bash
# Code outside the platform seam never starts processes, sleeps or reads the clock directly, and
# never names an absolute system path except through Platform::SystemPath.
set -uo pipefail
cd "$(dirname "$0")/.."

folders=()
for folder in Base CORE Modules UnixInstaller; do [ -d "$folder" ] && folders+=("$folder"); done
files=$(find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \) -not -path 'Base/Common/Platform/*' | sort)
[ -n "$files" ] || { echo "1 passed, 0 failed"; exit 0; }

status=0
report() { echo "lint: $1"; echo "$2" | sed 's/^/  /'; status=1; }

calls=$(grep -nE '\b(popen|system|fork|vfork|execl|execlp|execle|execv|execvp|execve|posix_spawnp?)\s*\(|sleep_for\s*\(|system_clock::now\s*\(' $files |
        grep -vE '^\S+:[0-9]+:\s*(//|///|\*)')
[ -z "$calls" ] || report "process, sleep or clock call outside Base/Common/Platform" "$calls"

paths=$(grep -nE '"/(etc|tmp|var|opt|usr|Applications|Library|Users|System|private)(/|")' $files |
        grep -v 'SystemPath(' | grep -vE '^\S+:[0-9]+:\s*(//|///|\*)')
[ -z "$paths" ] || report "absolute system path literal outside Platform::SystemPath" "$paths"

if [ $status -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi
exit $status
