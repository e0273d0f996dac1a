#!/usr/bin/env bash
# Times textcheck over a full-size synthetic game whose slots hold the game's
# texts (every base file of the list, 30 records each, lf layout) and over the
# same game with every text moved 0x20 bytes further into its entry, so that
# no slot holds its English text and textcheck looks each one up in its entry.
# First checks that the unmoved game gives no slot warning and the moved one a
# whole-file line for each base file, whose records --renumber all finds. The
# two then run in turn, RUNS times (default 5); shown are the medians of wall
# time, user and system CPU and peak memory, and the median of the pairwise
# moved/unmoved wall-time ratios. Then callgrind counts the instructions of one
# whole run of each.
# Needs GNU time and valgrind (Debian: apt-get install time valgrind).
#   bench/textcheck_moved_texts.sh [RUNS]
set -euo pipefail

runs=${1:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The release build leaves the benchmark programs out; this one needs them.
cmake --preset release -DTOOLS_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target textcheck make_bench_archive >/dev/null
build="$root/build/release"
textcheck="$build/textcheck/textcheck"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/textcheck-moved.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/textpatch_runs.sh
source "$root/bench/textpatch_runs.sh"

"$build/bench/make_bench_archive" "$work/unmoved" 30 lf texts
"$build/bench/make_bench_archive" "$work/moved" 30 lf moved
files=$(ls "$work/unmoved/r" | wc -l)
bytes=$(cat "$work"/unmoved/r/*.bse | wc -c)
echo "== $files base files, $bytes bytes, texts moved by 0x20 in the moved game"

(cd "$work/unmoved" && "$textcheck" >"$work/unmoved-output.txt")
(cd "$work/moved" && "$textcheck" >"$work/moved-output.txt")
slot_warnings() {
  grep -cE ': warning: (slot [0-9A-F]{8} [0-9A-F]{8} |none of the )' "$1" || true
}
whole_file_lines() {
  grep -cE ': warning: none of the 30 slots holds its English text: .*; textcheck --renumber finds the numbers of 30 of its 30 records$' "$1" || true
}
unmoved_warnings=$(slot_warnings "$work/unmoved-output.txt")
moved_warnings=$(slot_warnings "$work/moved-output.txt")
moved_found=$(whole_file_lines "$work/moved-output.txt")
echo "unmoved: $unmoved_warnings slot warnings; moved: $moved_warnings slot warnings, $moved_found of them whole-file lines finding the numbers of 30 of 30 records"
if [[ $unmoved_warnings -ne 0 || $moved_warnings -ne $files || $moved_found -ne $files ]]; then
  echo "the archives are not what this benchmark needs"
  exit 1
fi

: >"$work/unmoved.txt"
: >"$work/moved.txt"
# One run of each first, not counted: it fills the page cache.
timed_run "$work/unmoved" /dev/null "$textcheck"
timed_run "$work/moved" /dev/null "$textcheck"
for ((i = 0; i < runs; i++)); do
  timed_run "$work/unmoved" "$work/unmoved.txt" "$textcheck"
  timed_run "$work/moved" "$work/moved.txt" "$textcheck"
done
for game in unmoved moved; do
  printf "%-7s wall %.3f s  user %.3f s  system %.3f s  peak memory %d KiB  (medians of %d runs)\n" \
    "$game" \
    "$(cut -d' ' -f1 "$work/$game.txt" | median)" \
    "$(cut -d' ' -f2 "$work/$game.txt" | median)" \
    "$(cut -d' ' -f3 "$work/$game.txt" | median)" \
    "$(cut -d' ' -f4 "$work/$game.txt" | median)" "$runs"
done
ratio=$(paste -d' ' "$work/moved.txt" "$work/unmoved.txt" | awk '{ print $1 / $5 }' | median)
echo "moved/unmoved wall time: $ratio (median of the $runs pairs)"

# The instructions that callgrind counts for a whole run; counted here as
# well, as printf's %d of some awk stops at 2^31 - 1.
instructions() {
  (cd "$1" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$textcheck" 2>&1 >/dev/null) |
    awk '/Collected :/ { print $NF }'
}
unmoved_count=$(instructions "$work/unmoved")
moved_count=$(instructions "$work/moved")
echo "$unmoved_count $moved_count" | awk -v bytes="$bytes" '{
  printf "unmoved: %s instructions, %.2f a byte\n", $1, $1 / bytes
  printf "moved:   %s instructions, %.2f a byte\n", $2, $2 / bytes
  printf "moved/unmoved instructions: %.3f\n", $2 / $1 }'
