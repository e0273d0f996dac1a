#!/usr/bin/env bash
# Makes the demo's game folder in FOLDER: the sample's pltab.txt and base
# files, and a small archive, bigfile.000 and bigfile.001, with the original
# texts in their slots.
#
# Usage: demo/make_sample_archive.sh FOLDER
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "Usage: $0 FOLDER" >&2
  exit 2
fi
mkdir -p "$1"
cp -R "$(dirname "$0")/sample/." "$1/"
cd "$1"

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

# A directory of 32 entries in bigfile.000, entries 0 and 1 in its sectors 1
# and 2, entries 2 and 0x12 in bigfile.001 (sectors 76801, 76802).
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
