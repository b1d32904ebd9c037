#!/usr/bin/env bash
# The format lint over a scratch tree with the project's .clang-format: a formatted source passes,
# an unformatted one fails and is named.
set -euo pipefail
lint=$1
style=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0
cp "$style" "$tree/.clang-format"
mkdir -p "$tree/Base/Common/Util"

check() {  # check refuse|pass TEXT
  local expected=$1 text=$2 status=0
  printf '%s\n' "$text" > "$tree/Base/Common/Util/Case.cpp"
  KORVEL_LINT_ROOT=$tree bash "$lint" > "$tree/out" 2>&1 || status=$?
  if { [ "$expected" = refuse ] && { [ $status -eq 0 ] || ! grep -q 'Base/Common/Util/Case.cpp' "$tree/out"; }; } ||
     { [ "$expected" = pass ] && [ $status -ne 0 ]; }; then
    echo "FAIL: expected $expected for: $text"
    sed 's/^/    /' "$tree/out"
    failures=$((failures + 1))
  fi
}

check pass   'int Add(int a, int b) { return a + b; }'
check refuse 'int Add(int a,int b){return a+b;}'
check refuse 'int  x = 1;'
check pass   $'namespace Korvel {\n\nint x = 1;\n\n}  // namespace Korvel'
check refuse $'namespace Korvel {\n  int x = 1;\n}'

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; exit 1; fi
