#!/usr/bin/env bash
# The file harvest's settings with letters beyond ASCII, the probe run with no locale in its
# environment (env -i): an excluded folder ".../José", an excluded file "résumé.txt" and the
# extension ".ñu". The program takes a UTF-8 character type itself, so the settings keep their
# letters: the excluded ones are left out and the ".ñu" files are found.
set -euo pipefail
probe=$1
. "$(dirname "$0")/../Tools/probe_test_lib.sh"
tree=$root/tree
mkdir -p "$tree/José" "$tree/Josef" "$tree/songs"
for file in "José/inside.txt" "José/tune.ñu" "résumé.txt" "Josef/kept.txt" "kept.txt" "songs/one.ñu" "songs/three.ñu" "two.ñu" "other.nu"; do
  printf 'x' > "$tree/$file"
done

scan() {
  env -i KORVEL_ROOT="$KORVEL_ROOT" KORVEL_TESTING=1 HOME="$HOME" "$probe" scan --root "$tree" --ext .txt --ext .ñu \
    --exclude-path "$tree/José" --exclude-file "résumé.txt" | sed -n 's/^files //p'
}
# Found: Josef/kept.txt, kept.txt, songs/one.ñu, songs/three.ñu, two.ñu (not other.nu, nothing in
# José, not résumé.txt). Settings that lost their letters give 4 (the ".txt" files, José's and
# résumé.txt among them); exclusions without ".ñu" give 2, ".ñu" without exclusions 8.
found=$(scan)
[ "$found" = 5 ] || fail "the harvest without a locale found $found files, 5 expected"
want=$(find "$tree" -type f \( -name '*.txt' -o -name '*.ñu' \) ! -path "$tree/José/*" ! -name 'résumé.txt' | wc -l)
[ "$want" = 5 ] || fail "find counts $want files"
echo ok
