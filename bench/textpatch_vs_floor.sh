#!/usr/bin/env bash
# Times whole textpatch runs over full-size synthetic archives (every base file
# of the list, 30 records each, entries over four sparse part files) against
# the floor: a program that makes only the unavoidable system calls for the
# same work. Two layouts of base files:
#   lf    LF line ends, every marker alone on its line, short translations;
#   crlf  CR LF line ends, each text on its marker's line, translations of 13
#         to 200 characters.
# For each layout the two programs run in turn, textpatch then floor, RUNS
# times (default 7); shown are the medians of wall time, user and system CPU
# and peak memory, and the median of the pairwise wall-time ratios. Then
# callgrind counts the instructions of one whole run of each program, per byte
# of base files. The part files are checked to end equal to the floor's.
# Needs GNU time and valgrind (Debian: apt-get install time valgrind).
#   bench/textpatch_vs_floor.sh [RUNS]
set -euo pipefail

runs=${1:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The release build leaves the benchmark programs out; this one needs them.
cmake --preset release -DTOOLS_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target textpatch make_bench_archive textpatch_floor >/dev/null
build="$root/build/release"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/textpatch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/textpatch_runs.sh
source "$root/bench/textpatch_runs.sh"

for layout in lf crlf; do
  "$build/bench/make_bench_archive" "$work/textpatch" 30 "$layout"
  "$build/bench/make_bench_archive" "$work/floor" 30 "$layout"
  bytes=$(cat "$work"/textpatch/r/*.bse | wc -c)
  echo "== layout $layout: $(ls "$work"/textpatch/r | wc -l) base files, $bytes bytes"

  : >"$work/textpatch.txt"
  : >"$work/floor.txt"
  # One run of each first, not counted: it fills the page cache.
  timed_run "$work/textpatch" /dev/null "$build/textpatch/textpatch"
  timed_run "$work/floor" /dev/null "$build/bench/textpatch_floor" plan.bin
  for ((i = 0; i < runs; i++)); do
    timed_run "$work/textpatch" "$work/textpatch.txt" "$build/textpatch/textpatch"
    timed_run "$work/floor" "$work/floor.txt" "$build/bench/textpatch_floor" plan.bin
  done
  for program in textpatch floor; do
    printf "%-9s wall %.3f s  user %.3f s  system %.3f s  peak memory %d KiB  (medians of %d runs)\n" \
      "$program" \
      "$(cut -d' ' -f1 "$work/$program.txt" | median)" \
      "$(cut -d' ' -f2 "$work/$program.txt" | median)" \
      "$(cut -d' ' -f3 "$work/$program.txt" | median)" \
      "$(cut -d' ' -f4 "$work/$program.txt" | median)" "$runs"
  done
  ratio=$(paste -d' ' "$work/textpatch.txt" "$work/floor.txt" | awk '{ print $1 / $5 }' | median)
  echo "textpatch/floor wall time: $ratio (median of the $runs pairs)"

  echo "textpatch: $(instructions_per_byte "$work/textpatch" "$bytes" "$build/textpatch/textpatch")"
  echo "floor:     $(instructions_per_byte "$work/floor" "$bytes" "$build/bench/textpatch_floor" plan.bin)"

  for part in "$work"/textpatch/bigfile.*; do
    cmp -s "$part" "$work/floor/$(basename "$part")" ||
      { echo "$(basename "$part") differs from the floor's"; exit 1; }
  done
  echo "part files equal to the floor's"
  rm -rf "$work/textpatch" "$work/floor"
done
