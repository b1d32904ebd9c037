#!/usr/bin/env bash
# Base/Common/Util is the ground floor: its files include the platform seam, their own folder and
# standard or third-party headers only. A helper that needs Security, the database, the records or
# anything else of the agent lives in a folder above Util.
set -uo pipefail
cd "$(dirname "$0")/.."

floor=Base/Common/Util
[ -d "$floor" ] || { echo "lint-layers: $floor is missing"; echo "0 passed, 1 failed"; exit 1; }
files=$(find "$floor" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inl' \) | sort)
[ -n "$files" ] || { echo "1 passed, 0 failed"; exit 0; }

# Any include of an agent header (rooted at the repository, in quotes or angle brackets) other than
# one of the floor or of the platform seam, and any relative include that climbs out of the folder.
found=$(grep -nE '^\s*#\s*include\s*["<]' $files |
        grep -E '["<](\.\./|(Base|CORE|Modules|UnixInstaller|Tests)/)' |
        grep -vE '["<]Base/Common/(Util|Platform)/')

if [ -n "$found" ]; then
    echo "lint-layers: $floor includes a header from a layer above it"
    echo "$found" | sed 's/^/  /'
    echo "0 passed, 1 failed"
    exit 1
fi
echo "1 passed, 0 failed"
