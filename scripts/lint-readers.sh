#!/usr/bin/env bash
# Outside text reaches Boost's recursive property-tree readers only through NestingLimit, whose
# pre-scan refuses nesting that would run a reader out of stack: a source of Base, CORE, Modules or
# UnixInstaller that names read_json, read_xml or read_info directly fails the lint (read the text
# with NestingLimit::ReadJson or NestingLimit::ReadXml instead). Comment lines are not calls.
# KORVEL_LINT_ROOT names another tree to check (the lint's own test).
set -uo pipefail
cd "${KORVEL_LINT_ROOT:-$(dirname "$0")/..}" || exit 2

folders=()
for folder in Base CORE Modules UnixInstaller; do [ -d "$folder" ] && folders+=("$folder"); done
[ ${#folders[@]} -gt 0 ] || { echo "1 passed, 0 failed"; exit 0; }
files=$(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inl' \) \
        -not -path 'Base/Common/Platform/NestingLimit.*' | sort)
[ -n "$files" ] || { echo "1 passed, 0 failed"; exit 0; }

comment='^[^:]+:[0-9]+:\s*(//|/\*|\*)'
calls=$(grep -nHE '\bread_(json|xml|info)\b' $files | grep -vE "$comment")
if [ -n "$calls" ]; then
    echo "lint: Boost property-tree reader used directly (read through Common::NestingLimit):"
    echo "$calls" | sed 's/^/  /'
    echo "0 passed, 1 failed"
    exit 1
fi
echo "1 passed, 0 failed"
