#!/usr/bin/env bash
# Build-time figures of the last build in a build folder, read from its .ninja_log:
# the sum of all compile and link step times, the wall time, and the ten heaviest steps.
#   scripts/build-time.sh <build folder> [how many heaviest steps, default 10]
set -euo pipefail

if [[ $# -lt 1 || ! -d "$1" ]]; then
  echo "usage: $0 <build folder> [top N]" >&2
  exit 2
fi
log="$1/.ninja_log"
top="${2:-10}"
if [[ ! -f "$log" ]]; then
  echo "$0: no .ninja_log in $1" >&2
  exit 2
fi

# .ninja_log v5: start ms, end ms, mtime, output, command hash (tab separated); entries are
# appended as steps finish, so within one build the end times never go down. A drop in the end
# time starts the next build, so only the entries after the last drop belong to the last build.
# One step with several outputs writes one line per output with the same times and hash.
awk -F'\t' -v top="$top" '
  /^#/ { next }
  NF < 5 { next }
  {
    start = $1 + 0; end = $2 + 0
    if (n > 0 && end < last_end) { n = 0; delete seen }
    last_end = end
    key = start SUBSEP end SUBSEP $5
    if (key in seen) next
    seen[key] = 1
    n++; s[n] = start; e[n] = end; o[n] = $4
  }
  END {
    if (n == 0) { print "no steps in the last build"; exit 1 }
    compile = 0; link = 0; other = 0; nc = 0; nl = 0; no = 0
    first = s[1]; last = e[1]
    for (i = 1; i <= n; i++) {
      d = e[i] - s[i]
      if (s[i] < first) first = s[i]
      if (e[i] > last) last = e[i]
      out = o[i]
      if (out ~ /\.(o|obj|gch|pch)$/) { compile += d; nc++ }
      else if (out ~ /(cmake\.verify_globs|build\.ninja|\.cmake|_tests?\.json|\.stamp)$/ || out ~ /CMakeFiles\/[^\/]*\.util$/) { other += d; no++ }
      else { link += d; nl++ }
    }
    printf "steps in the last build: %d (compile %d, link %d, other %d)\n", n, nc, nl, no
    printf "compile time (sum):      %10.1f s\n", compile / 1000
    printf "link time (sum):         %10.1f s\n", link / 1000
    printf "compile + link (sum):    %10.1f s\n", (compile + link) / 1000
    printf "wall time:               %10.1f s\n", (last - first) / 1000
    printf "heaviest %d steps:\n", top
    # Selection of the heaviest steps (a few hundred steps, a handful picked).
    for (k = 1; k <= top && k <= n; k++) {
      best = 0
      for (i = 1; i <= n; i++)
        if (!(i in picked) && (best == 0 || e[i] - s[i] > e[best] - s[best])) best = i
      picked[best] = 1
      printf "  %8.1f s  %s\n", (e[best] - s[best]) / 1000, o[best]
    }
  }
' "$log"
