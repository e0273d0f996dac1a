#!/usr/bin/env bash
# Builds textpatch and textcheck, checks a small sample archive in a scratch
# folder, patches it, shows the slots before and after, and verifies the result.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target textpatch textcheck >/dev/null
textpatch="$root/build/release/textpatch/textpatch"
textcheck="$root/build/release/textcheck/textcheck"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -R demo/sample/. "$scratch/"
cd "$scratch"

# Little-endian 32-bit word.
word() {
  local v=$1
  printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $(((v >> 8) & 255)))"
  printf "\\x$(printf %02x $(((v >> 16) & 255)))\\x$(printf %02x $(((v >> 24) & 255)))"
}

put() {  # file position bytes...
  local file=$1 position=$2
  shift 2
  printf "$@" | dd of="$file" bs=1 seek="$position" conv=notrunc status=none
}

# The sample archive: a directory of 32 entries in bigfile.000, entries 0 and 1
# in its sectors 1 and 2, entries 2 and 0x12 in bigfile.001 (sectors 76801, 76802).
entry_count=32
declare -A first_sector=([0]=1 [1]=2 [2]=76801 [18]=76802)
{
  word $entry_count
  for ((i = 0; i < entry_count; i++)); do word 0; done
  for ((i = 0; i < entry_count; i++)); do
    word $i; word "${first_sector[$i]:-0}"; word 0; word 0
  done
} > bigfile.000
truncate -s $((3 * 2048)) bigfile.000
truncate -s $((3 * 2048)) bigfile.001
put bigfile.000 $((2048 + 0x10)) '0\rOpen the door\r'
put bigfile.000 $((2048 + 0x30)) '0\rClose the door\r'
put bigfile.000 $((4096 + 0x00)) '0\r\nYou found a key.\r'
put bigfile.001 $((2048 + 0x100)) '0\rSave game\r'
put bigfile.001 $((4096 + 0x20)) '0\rLoad game\r'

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

echo "== Slots before the run"
show_slots
echo
echo "== textcheck"
"$textcheck"
echo
echo "== textpatch in $scratch"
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
