#!/usr/bin/env bash
# Builds textpatch and textcheck, checks a small sample archive in a scratch
# folder, shows the check catching a mistyped offset and naming the right
# numbers, mends it with textcheck --renumber, patches the archive, shows the
# slots before and after, and verifies the result; then gives the game back
# with textpatch --undo and fails unless every part file is again byte for
# byte as it was before the run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=cmake/build_preset.sh
source cmake/build_preset.sh
build_preset release --target textpatch textcheck >/dev/null
textpatch="$root/build/release/textpatch/textpatch"
textcheck="$root/build/release/textcheck/textcheck"

# The game folder and, beside it, the folder textcheck --renumber writes into.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
game="$scratch/game"
demo/make_sample_archive.sh "$game"
cd "$game"

# The slots where make_sample_archive.sh put the original texts.
slots=(
  "r\\00000000.bse bigfile.000 $((2048 + 0x10)) 24"
  "r\\00000000.bse bigfile.000 $((2048 + 0x30)) 24"
  "r\\00000001.bse bigfile.000 $((4096 + 0x00)) 40"
  "r\\00000002.bse bigfile.001 $((2048 + 0x100)) 16"
  "r\\00000012.bse bigfile.001 $((4096 + 0x20)) 16"
)
show_slots() {
  local base file position length
  for slot in "${slots[@]}"; do
    read -r base file position length <<<"$slot"
    printf '%s, %s at 0x%X, %d bytes:\n' "$base" "$file" "$position" "$length"
    od -A x -t x1z -v -j "$position" -N "$length" "$file" | sed '$d; s/^/    /'
  done
}

mkdir before
cp bigfile.000 bigfile.001 before/

echo "== Slots before the run"
show_slots
echo
echo "== textcheck"
"$textcheck"
echo
echo "== textcheck, with the offset 00000030 mistyped as 00000031 in r\\00000000.bse"
mv r/00000000.bse typed-right.bse
sed 's/^\[String_ID\]00000030 /[String_ID]00000031 /' typed-right.bse > r/00000000.bse
"$textcheck"
echo
echo "== textcheck --renumber ../renumbered: a copy of r\\00000000.bse with the numbers it found"
"$textcheck" --renumber ../renumbered
echo
echo "== diff r/00000000.bse ../renumbered/r/00000000.bse: only the [String_ID] line differs"
if diff r/00000000.bse ../renumbered/r/00000000.bse; then
  echo "run_demo: textcheck --renumber changed nothing in r\\00000000.bse" >&2
  exit 1
fi
echo
echo "== textcheck, with the copy moved over r\\00000000.bse"
mv ../renumbered/r/00000000.bse r/00000000.bse
rmdir ../renumbered/r ../renumbered
"$textcheck"
cmp typed-right.bse r/00000000.bse || {
  echo "run_demo: the renumbered r\\00000000.bse is not the base file as it was" >&2
  exit 1
}
rm typed-right.bse
echo
echo "== textpatch in $game"
set +e
"$textpatch" > output.txt
status=$?
set -e
grep -v "^Can't open base file" output.txt || true
echo "(and $(grep -c "^Can't open base file" output.txt) lines \"Can't open base file ...\" for the listed base files that the sample does not have)"
echo "exit code: $status"
echo
echo "== Slots after the run (pltab.txt turned the letters B9 EA B3 F3 9C into 80 81 82 83 84)"
show_slots
echo
echo "== textcheck --verify"
"$textcheck" --verify
echo
echo "== textpatch --undo"
set +e
"$textpatch" --undo
status=$?
set -e
echo "exit code: $status"
if [ "$status" -ne 0 ]; then
  echo "run_demo: textpatch --undo ended with $status" >&2
  exit 1
fi
echo
echo "== Slots after the undo: as before the run"
show_slots
echo
for part in bigfile.000 bigfile.001; do
  cmp "before/$part" "$part" || {
    echo "run_demo: $part is not as it was before the run" >&2
    exit 1
  }
done
if [ -e textpatch.undo ]; then
  echo "run_demo: textpatch --undo left textpatch.undo behind" >&2
  exit 1
fi
echo "bigfile.000 and bigfile.001 are byte for byte as before the run; textpatch.undo is gone"
