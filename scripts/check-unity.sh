#!/usr/bin/env bash
# Compiles the batched sources of each unity-built library (the list CMake writes for each one into
# <build>/unity-sources/) as one translation unit (syntax only), which shows every pair of sources that
# could not share a unity batch: the same name in two anonymous namespaces, two namespace aliases, a
# header used up inside another namespace. A plain build finds such a pair only once the batches happen
# to put the two files together.
#   scripts/check-unity.sh <configured build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 <configured build folder>}
[ -f "$build/compile_commands.json" ] || { echo "$0: no compile_commands.json in $build" >&2; exit 2; }
lists=("$build"/unity-sources/*.txt)
[ -f "${lists[0]}" ] || { echo "$0: no unity-sources/ in $build (configured without library unity builds?)" >&2; exit 2; }

status=0
for list in "${lists[@]}"; do
  target=$(basename "$list" .txt)
  unit=$(mktemp --suffix=.cpp)
  sed 's/.*/#include "&"/' "$list" > "$unit"
  # The compile command of one of the target's own units, turned into a syntax check of the whole.
  command=$(python3 -c '
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    args = shlex.split(entry["command"])
    if "CMakeFiles/" + sys.argv[2] + ".dir/" not in entry["command"]:
        continue
    out, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT"):
            skip = True
            continue
        if a != "-MD":
            out.append(a)
    print(shlex.join(out))
    break
' "$build/compile_commands.json" "$target")
  [ -n "$command" ] || { echo "$0: no compile command of $target in $build/compile_commands.json" >&2; exit 2; }
  compiler=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["command"].split()[0])' "$build/compile_commands.json")
  [[ "$compiler" == *ccache ]] && compiler=c++
  if ! (cd "$build" && eval "$compiler $command -fsyntax-only -Wno-subobject-linkage $unit") > "$unit.log" 2>&1; then
    echo "$target: its sources cannot share one unit:"
    grep -E "error:" "$unit.log" | head -n 10
    status=1
  else
    echo "$target: $(wc -l < "$unit") sources compile as one unit"
  fi
  rm -f "$unit" "$unit.log"
done
exit $status
