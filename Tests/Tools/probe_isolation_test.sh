#!/usr/bin/env bash
# A program of the project under test: the agent's folders, the user layout included, stay inside
# the test root, and while KORVEL_TESTING is set an unprefixed root or a home outside the root is
# refused before anything is created.
set -euo pipefail
probe=$1
. "$(dirname "$0")/probe_test_lib.sh"
outside=$(mktemp -d)
probe_on_exit 'rm -rf "$outside"'
user="Korvel/Korvel AGENT 9"
field() { awk -F'\t' -v key="$1" '$1 == key { print $2 }'; }

# The whole layout under the root, the user's below the HOME inside it.
out=$("$probe" paths) || fail "paths failed"
[ "$(echo "$out" | field service.logs)" = "$service/logs" ] || fail "service.logs: $out"
[ "$(echo "$out" | field user.temp)" = "$HOME/$user/temp" ] || fail "user.temp: $out"
[ -d "$HOME/$user/temp" ] || fail "no user temp folder under the test home"

# Refused while testing: a home outside the root, an empty HOME whose user-database home lies
# outside it, and no root at all. Each ends with status 1 and creates nothing.
refused() {  # refused MESSAGE-PART COMMAND...
  local part=$1 status=0 err
  shift
  err=$("$@" 2>&1 >/dev/null) || status=$?
  [ $status -eq 1 ] || fail "'$*' ended with $status, not 1 (refused)"
  [[ $err == *"$part"* ]] || fail "'$*' did not say '$part': $err"
}
refused "home folder outside the test root: $outside" env HOME="$outside" "$probe" paths
[ ! -e "$outside/Korvel" ] || fail "a home outside the root was created"
if [ -n "$(getent passwd "$(id -u)" | cut -d: -f6)" ]; then
  refused "home folder outside the test root" env HOME= "$probe" paths
  [ ! -e "$PWD/Korvel" ] && [ ! -e "$root/Korvel" ] || fail "an empty HOME made a relative folder"
fi
refused "unprefixed system path while testing: /etc" env KORVEL_ROOT= "$probe" version

# Not testing (a developer's run with KORVEL_ROOT): a home outside the root is placed below it.
out=$(env -u KORVEL_TESTING HOME="$outside" "$probe" paths) || fail "paths outside testing failed"
[ "$(echo "$out" | field user.base)" = "$root$outside/$user" ] || fail "user.base not below the root: $out"
[ ! -e "$outside/Korvel" ] || fail "the outside home was written"
echo "1 passed, 0 failed"
