#!/usr/bin/env bash
# The user-dialogs step's bound: a dialog that never comes (the dump holds only another dialog) fails
# the press at its bound, counted as one failed check that names the dialog, with the screen kept as
# the dialog's screenshot.
# Usage: user_dialogs_bound_test.sh ARTEFACTS_FOLDER
set -uo pipefail
artefacts=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/harness.sh"
. "$here/peers.sh"
. "$here/whole_run.sh"
. "$here/user_dialogs_step.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$artefacts"
scratch=$(mktemp -d "${KORVEL_ROOT:-${TMPDIR:-/tmp}}/dialogs-bound-XXXXXX")
trap 'xvfb_stop; rm -rf "$scratch"' EXIT
xvfb_start || { echo "FAIL: no Xvfb"; exit 1; }
export KORVEL_DIALOG_DUMP=$scratch/dialogs.jsonl DIALOGS_ARTEFACTS=$artefacts
printf '%s\n' '{"dialog":"MessageDialog","language":"en","widgets":[{"class":"RoundedButton","id":5100,"label":"OK","rect":[600,500,110,40]}]}' \
  > "$KORVEL_DIALOG_DUMP"
png=$artefacts/unanswered-dialog.png
rm -f "$png"
started=$SECONDS
dialogs_press QuestionDialog 5100 "$png" 3 0 > "$scratch/out" && fail "the press of a dialog that never came succeeded"
took=$((SECONDS - started))
[ "$took" -ge 3 ] && [ "$took" -le 20 ] || fail "the press gave up after $took s, not at its bound of 3 s"
[ "$WR_FAILURES" = 1 ] || fail "$WR_FAILURES failed checks counted, not 1"
grep -qF "no QuestionDialog in the dialog dump within 3 s" "$scratch/out" || fail "the failure says: $(cat "$scratch/out")"
[ "$(head -c 8 "$png" 2> /dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no screenshot kept at $png"
case " $DIALOGS_SCREENSHOTS " in *" $png "*) ;; *) fail "the screenshot is not listed: $DIALOGS_SCREENSHOTS" ;; esac
echo "user dialogs bound: $failures failure(s)"
[ "$failures" = 0 ]
