#!/usr/bin/env bash
# What the journal textpatch.undo costs, on the full-size archives of
# textpatch_vs_floor.sh (both layouts): textpatch's first run, which makes the
# journal, and its later runs with the journal present, side by side with an
# earlier textpatch that keeps no journal, and the floor. The programs run in
# turn, RUNS times each (default 7); each first run gets a fresh copy of the
# archive. Shown are the medians of wall time, user and system CPU and peak
# memory, then callgrind's instruction counts of one whole run of each, per
# byte of base files. The part files are checked to end equal.
# Needs GNU time and valgrind.
#   bench/textpatch_journal.sh EARLIER_TEXTPATCH [RUNS]
set -euo pipefail

earlier=$(realpath "$1")
runs=${2:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The release build leaves the benchmark programs out; this one needs them.
cmake --preset release -DTOOLS_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target textpatch make_bench_archive textpatch_floor >/dev/null
build="$root/build/release"
textpatch="$build/textpatch/textpatch"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/textpatch-journal-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/textpatch_runs.sh
source "$root/bench/textpatch_runs.sh"

fresh_copy() {
  rm -rf "$work/$1"
  cp -a --sparse=always "$work/pristine" "$work/$1"
}

show() {
  printf "%-22s wall %.3f s  user %.3f s  system %.3f s  peak memory %d KiB\n" "$1" \
    "$(cut -d' ' -f1 "$work/$2.txt" | median)" "$(cut -d' ' -f2 "$work/$2.txt" | median)" \
    "$(cut -d' ' -f3 "$work/$2.txt" | median)" "$(cut -d' ' -f4 "$work/$2.txt" | median)"
}

ratio() {
  paste -d' ' "$work/$1.txt" "$work/$2.txt" | awk '{ print $1 / $5 }' | median
}

for layout in lf crlf; do
  "$build/bench/make_bench_archive" "$work/pristine" 30 "$layout"
  bytes=$(cat "$work"/pristine/r/*.bse | wc -c)
  echo "== layout $layout: $(ls "$work"/pristine/r | wc -l) base files, $bytes bytes (medians of $runs runs)"
  for name in first earlier_first present earlier floor; do : >"$work/$name.txt"; done
  fresh_copy journal
  fresh_copy earlier
  fresh_copy floor
  timed_run "$work/journal" /dev/null "$textpatch"
  timed_run "$work/earlier" /dev/null "$earlier"
  timed_run "$work/floor" /dev/null "$build/bench/textpatch_floor" plan.bin
  for ((i = 0; i < runs; i++)); do
    fresh_copy first
    fresh_copy earlier_first
    timed_run "$work/first" "$work/first.txt" "$textpatch"
    timed_run "$work/earlier_first" "$work/earlier_first.txt" "$earlier"
    timed_run "$work/journal" "$work/present.txt" "$textpatch"
    timed_run "$work/earlier" "$work/earlier.txt" "$earlier"
    timed_run "$work/floor" "$work/floor.txt" "$build/bench/textpatch_floor" plan.bin
  done
  show "earlier, fresh archive" earlier_first
  show "first run (journal)" first
  show "earlier, again" earlier
  show "journal present" present
  show "floor" floor
  echo "first run / earlier's run on a fresh archive: $(ratio first earlier_first)"
  echo "journal present / earlier's run: $(ratio present earlier)"
  echo "journal present / floor: $(ratio present floor)"
  echo "journal: $(stat -c %s "$work/journal/textpatch.undo") bytes"
  fresh_copy first
  echo "first run:       $(instructions_per_byte "$work/first" "$bytes" "$textpatch")"
  echo "journal present: $(instructions_per_byte "$work/journal" "$bytes" "$textpatch")"
  echo "earlier:         $(instructions_per_byte "$work/earlier" "$bytes" "$earlier")"
  echo "floor:           $(instructions_per_byte "$work/floor" "$bytes" "$build/bench/textpatch_floor" plan.bin)"
  for part in "$work"/journal/bigfile.*; do
    for other in first earlier floor; do
      cmp -s "$part" "$work/$other/$(basename "$part")" ||
        { echo "$(basename "$part") differs from the $other run's"; exit 1; }
    done
  done
  echo "part files equal"
  rm -rf "$work/pristine" "$work/journal" "$work/first" "$work/earlier" "$work/earlier_first" "$work/floor"
done
