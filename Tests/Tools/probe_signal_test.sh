#!/usr/bin/env bash
# A fault in an agent thread, seen from a shell: the exit status and the last log lines.
set -uo pipefail
probe=$1
. "$(dirname "$0")/probe_test_lib.sh"
fail() { echo "FAIL: $*"; [ -f "$log" ] && cat "$log"; exit 1; }

"$probe" fault fpe > /dev/null 2>&1
status=$?
[ $status -eq 134 ] || fail "integer division by zero ended with $status, not 134 (SIGABRT)"
grep -q "INF  .*posix signal" "$log" || fail "no 'posix signal' line"
grep -q "INF  .*Low Level Exception = Caught SIGFPE: (integer divide by zero)" "$log" || fail "no SIGFPE line"
grep -q "Terminate called. Last message." "$log" || fail "no last message"

"$probe" fault int > /dev/null 2>&1
status=$?
[ $status -eq 0 ] || fail "SIGINT ended with $status, not 0"
grep -q "ERR  .*Low Level Exception = Caught SIGINT: Interactive attention signal, (usually ctrl+c)" "$log" \
  || fail "no SIGINT line"
echo "probe signals: ok"
