#!/usr/bin/env bash
# textpatch --undo on journals of real size, with the programs of a build
# folder (it builds nothing): a run over the full-size benchmark archive, whose
# journal is over 20 MiB, and a run that writes one slot of 6 MiB, larger than
# the pieces the journal and the part files are read and written in, then
# written again one byte further on, which leaves a record a piece. Each case
# runs textpatch, then textpatch --undo, which must end with 0, remove the
# journal and leave every part file with its checksum from before the run.
#   testing/real_size_undo.sh [BUILD_FOLDER]    (default build/default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
textpatch="$build/textpatch/textpatch"
make_bench_archive="$build/bench/make_bench_archive"
for program in "$textpatch" "$make_bench_archive"; do
  if [ ! -x "$program" ]; then
    echo "real_size_undo: $program is not built" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/var/tmp}/real-size-undo.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "real_size_undo: $*" >&2
  exit 1
}

now() { date +%s%N; }
seconds_since() { awk -v start="$1" -v end="$(now)" 'BEGIN { printf "%.2f", (end - start) / 1e9 }'; }

checksums() { (cd "$1" && sha256sum bigfile.*); }

# Runs textpatch in the folder, checks that it changed the part files and left
# a journal larger than min_journal bytes, then undoes the run and checks that
# every part file is as before.
run_and_undo() {
  local name=$1 folder=$2 min_journal=$3
  local before after start status=0 journal output
  before=$(checksums "$folder")
  start=$(now)
  (cd "$folder" && "$textpatch" >/dev/null) || status=$?
  [ -f "$folder/textpatch.undo" ] || fail "$name: the run ended with $status and left no journal"
  journal=$(stat -c %s "$folder/textpatch.undo")
  echo "$name: run exit $status, journal $journal bytes, $(seconds_since "$start") s"
  [ "$status" -eq 0 ] || fail "$name: the run ended with $status"
  [ "$journal" -gt "$min_journal" ] || fail "$name: a journal of $min_journal bytes at least"
  after=$(checksums "$folder")
  [ "$after" != "$before" ] || fail "$name: the run changed no part file"

  start=$(now)
  status=0
  output=$(cd "$folder" && "$textpatch" --undo) || status=$?
  echo "$name: undo exit $status, $(seconds_since "$start") s: $(head -n 5 <<<"$output")"
  [ "$status" -eq 0 ] || fail "$name: the undo ended with $status"
  [ ! -e "$folder/textpatch.undo" ] || fail "$name: the undo left the journal"
  if [ "$(checksums "$folder")" != "$before" ]; then
    diff <(echo "$before") <(checksums "$folder") >&2 || true
    fail "$name: part files differ from before the run"
  fi
  echo "$name: every part file as before the run"
}

le32() {
  local value=$1
  # shellcheck disable=SC2059
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((value & 255)) $((value >> 8 & 255)) \
    $((value >> 16 & 255)) $((value >> 24 & 255)))"
}

"$make_bench_archive" "$work/bench" 30 lf >/dev/null
run_and_undo "benchmark archive" "$work/bench" $((20 << 20))
rm -rf "$work/bench"

# One directory entry, whose data begins at sector 1, over random bytes: a
# record of "abc" in a slot of 6 MiB.
large="$work/large"
slot_length=$((6 << 20))
mkdir -p "$large/r"
{
  le32 1
  le32 0
  le32 0
  le32 1
  le32 0
  le32 0
} >"$large/bigfile.000"
truncate -s 2048 "$large/bigfile.000"
head -c $((8 << 20)) /dev/urandom >>"$large/bigfile.000"
printf 'abc\nabc\n' >"$large/pltab.txt"
printf '[EngText]\n[RusText]abc\n[String_ID]00000010 %08X\n[>>>]\n' "$slot_length" \
  >"$large/r/00000000.bse"
run_and_undo "slot of 6 MiB" "$large" "$slot_length"

# A text of 3 MiB in the slot of 6 MiB, written twice, the second time one
# byte further on: each of the second run's pieces differs from what the part
# file holds and meets the regions of two pieces before it, whose rests get
# records of their own; the journal stays about the size of the slot.
long_text=$(head -c $((3 << 20)) /dev/zero | tr '\0' a | sed 's/aa/ab/g')
printf '[EngText]\n[RusText]%s\n[String_ID]00000010 %08X\n[>>>]\n' "$long_text" "$slot_length" \
  >"$large/r/00000000.bse"
before=$(checksums "$large")
(cd "$large" && "$textpatch" >/dev/null) || fail "shifted slot: the first run failed"
printf '[EngText]\n[RusText]%s\n[String_ID]00000011 %08X\n[>>>]\n' "$long_text" "$slot_length" \
  >"$large/r/00000000.bse"
start=$(now)
(cd "$large" && "$textpatch" >/dev/null) || fail "shifted slot: the second run failed"
journal=$(stat -c %s "$large/textpatch.undo")
echo "shifted slot: second run, journal $journal bytes, $(seconds_since "$start") s"
records=$(od -A n -t u4 -w8 -v "$large/textpatch.undo" | awk '$1 == 1246908500 && $2 == 1' | wc -l)
echo "shifted slot: $records records of originals"
# The text's pieces and the rests of the first run's pieces they meet: a
# record a piece and one a rest, with the zero fill's pieces of the first run.
[ "$records" -le 200 ] || fail "shifted slot: $records records, more than a piece and a rest each"
[ "$journal" -le $((2 * slot_length + (1 << 20))) ] ||
  fail "shifted slot: a journal of $journal bytes for a slot of $slot_length"
status=0
output=$(cd "$large" && "$textpatch" --undo) || status=$?
echo "shifted slot: undo exit $status: $output"
[ "$status" -eq 0 ] || fail "shifted slot: the undo ended with $status"
[ "$(checksums "$large")" = "$before" ] || fail "shifted slot: part files differ from before the runs"
echo "shifted slot: every part file as before the runs"
