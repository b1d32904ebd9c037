#!/usr/bin/env bash
# The property-tree reader lint over a scratch tree: one source line per case, and whether the lint
# must refuse it.
set -euo pipefail
lint=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

check() {  # check refuse|pass FILE LINE
  local expected=$1 file=$2 line=$3 status=0
  rm -rf "$tree/Base" "$tree/CORE" "$tree/Modules" "$tree/UnixInstaller"
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$line" > "$tree/$file"
  KORVEL_LINT_ROOT=$tree bash "$lint" > "$tree/out" 2>&1 || status=$?
  if { [ "$expected" = refuse ] && [ $status -eq 0 ]; } || { [ "$expected" = pass ] && [ $status -ne 0 ]; }; then
    echo "FAIL: expected $expected in $file: $line"
    sed 's/^/    /' "$tree/out"
    failures=$((failures + 1))
  fi
}

check refuse Modules/X/Reader.cpp 'boost::property_tree::read_json(input, tree);'
check refuse CORE/Business/Reader.cpp 'xml::read_xml(in, tree, XML_FLAGS);'
check refuse Base/Common/Entities/Reader.h 'boost::property_tree::info_parser::read_info(in, tree);'
check refuse UnixInstaller/Reader.cpp 'using boost::property_tree::read_json;'
check refuse Modules/X/Reader.cpp 'if (ok) read_json (stream, tree);'
check pass   Modules/X/Reader.cpp 'Korvel::Common::NestingLimit::ReadJson(text, tree);'
check pass   Modules/X/Reader.cpp '// read_json would recurse once per level'
check pass   Modules/X/Reader.cpp '#include <boost/property_tree/json_parser.hpp>'
check pass   Base/Common/Platform/NestingLimit.cpp 'boost::property_tree::read_json(in, tree);'
check pass   Tests/X/ReaderTest.cpp 'boost::property_tree::read_json(in, tree);'

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; exit 1; fi
