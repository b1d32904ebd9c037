# What every stub of the fixture machine's bin/ shares. A stub names one macOS tool and maps each
# exact argument list it knows to a fixture of Tests/Fixtures/tools/:
#   #!/bin/bash
#   . "${MACHINE_STUB:-$(dirname "$(readlink -f "$0")")/../stub.sh}"
#   stub_answer -productVersion -- sw_vers/productVersion-13.4.1.txt     (FIXTURE [STATUS])
#   stub_silent getpacket eth0 -- 1                                      (no output, STATUS)
#   stub_miss
# Each call is recorded first: its argv (the tool's name, then every argument), each word followed
# by a NUL, in a file of its own under $MACHINE_RECORDS/calls (named by the time, the pid and the
# tool). An argument list no line matches fails with status 64 and adds one line to
# $MACHINE_RECORDS/misses: the tool and its arguments, shell-quoted.
STUB_TOOL=${0##*/}
# machine.sh exports both folders, so that a call costs no more processes than the answer's.
STUB_FIXTURES=${MACHINE_FIXTURES:-$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../../Fixtures/tools" && pwd)}
STUB_RECORDS=${MACHINE_RECORDS:-${KORVEL_ROOT:?the fixture machine runs below a root}/machine}
STUB_ARGV=("$@")

stub_record() {
  [ -d "$STUB_RECORDS/calls" ] || mkdir -p "$STUB_RECORDS/calls" 2> /dev/null
  printf '%s\0' "$STUB_TOOL" "${STUB_ARGV[@]}" > "$STUB_RECORDS/calls/${EPOCHREALTIME/[.,]/}-$$-$STUB_TOOL" 2> /dev/null
}

# True when the words before "--" are exactly the call's arguments; sets STUB_REST to the words after.
stub_matches() {
  local words=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do words+=("$1"); shift; done
  shift
  STUB_REST=("$@")
  [ "${#words[@]}" = "${#STUB_ARGV[@]}" ] || return 1
  local i
  for i in "${!words[@]}"; do [ "${words[$i]}" = "${STUB_ARGV[$i]}" ] || return 1; done
  return 0
}

stub_answer() {
  stub_matches "$@" || return 0
  cat "$STUB_FIXTURES/${STUB_REST[0]}" || exit 70
  exit "${STUB_REST[1]:-0}"
}

stub_silent() {
  stub_matches "$@" || return 0
  exit "${STUB_REST[0]:-0}"
}

stub_miss() {
  printf '%s' "$STUB_TOOL" >> "$STUB_RECORDS/misses"
  printf ' %q' "${STUB_ARGV[@]}" >> "$STUB_RECORDS/misses"
  printf '\n' >> "$STUB_RECORDS/misses"
  echo "$STUB_TOOL (fixture machine): no fixture for these arguments" >&2
  exit 64
}

stub_record
