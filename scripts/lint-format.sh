#!/usr/bin/env bash
# Every C++ source the repository tracks is formatted by the committed .clang-format: a file that
# clang-format would change fails the lint with the files it names (run `clang-format -i FILE`).
# Usage: scripts/lint-format.sh [file ...]   (no argument: every tracked source)
set -uo pipefail
cd "${KORVEL_LINT_ROOT:-$(dirname "$0")/..}" || exit 2

command -v clang-format > /dev/null || { echo "lint-format: clang-format is not installed"; echo "0 passed, 1 failed"; exit 1; }
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.inl' 2> /dev/null)
    # Outside a checkout (a source tarball): every source below the code folders.
    [ ${#files[@]} -gt 0 ] || mapfile -t files < <(find Base CORE Modules UnixInstaller Tests bench fuzz \
        -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inl' \) 2> /dev/null | sort)
fi
[ ${#files[@]} -gt 0 ] || { echo "1 passed, 0 failed"; exit 0; }

# clang-format prints one "warning: code should be clang-formatted" per place; keep the file names.
unformatted=$(printf '%s\0' "${files[@]}" |
              xargs -0 -n 32 -P "$(nproc)" clang-format --dry-run --Werror 2>&1 |
              sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (warning|error): .*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
    echo "lint-format: these files are not formatted by .clang-format (run clang-format -i on them):"
    echo "$unformatted" | sed 's/^/  /'
    echo "0 passed, 1 failed"
    exit 1
fi
echo "1 passed, 0 failed"
