# Common part of the service program's shell tests; source it after the harness. Gives:
#   fail MESSAGE       counts a failure of the current case ($case_name) and shows the end of $log
#   has PATTERN [FILE] / count PATTERN [FILE] / line_of PATTERN [FILE]   (extended regular
#                      expressions over $log by default; line_of gives 0 when nothing matches)
#   rule               the line of 150 "-" that opens and closes the log
#   finish NAME        prints "NAME: ok" when nothing failed; the script's exit status
failures=0
fail() {
  echo "FAIL [${case_name:-}]: $*"
  [ -f "${log:-}" ] && sed 's/^/  log: /' "$log" | tail -20
  failures=$((failures + 1))
}
has() { grep -qE -- "$1" "${2:-$log}"; }
count() { grep -cE -- "$1" "${2:-$log}"; }
line_of() { local n; n=$(grep -nE -- "$1" "${2:-$log}" | head -n 1 | cut -d: -f1); echo "${n:-0}"; }
rule=$(printf -- '-%.0s' $(seq 150))
finish() {
  [ $failures -eq 0 ] && echo "$1: ok"
  exit $((failures > 0))
}
