#!/usr/bin/env bash
# Times textcheck over full-size synthetic games whose slots hold the game's
# texts (every base file of the list, 30 records each, lf layout) and over the
# same games with every text moved 0x20 bytes further into its entry, so that
# no slot holds its English text and textcheck looks each one up in its entry.
# Two layouts of the entries' data: "texts", zero bytes between the slots, and
# "script", little-endian words below 0x300 everywhere else, as a game's
# scripts hold numbers beside their texts (64 KiB entries, or ENTRY_KIB).
# First checks that each unmoved game gives no slot warning and each moved one
# a whole-file line for each base file, whose records --renumber all finds.
# Then, for each layout, unmoved and moved run in turn, RUNS times (default
# 5), and on the moved game the plain check and --renumber in turn; shown are
# the medians of wall time, user and system CPU and peak memory, and the
# medians of the pairwise wall-time ratios. Then callgrind counts the
# instructions of one whole run of each game of the texts layout.
# Needs GNU time and valgrind (Debian: apt-get install time valgrind).
#   bench/textcheck_moved_texts.sh [RUNS] [ENTRY_KIB]
set -euo pipefail

runs=${1:-5}
entry_kib=${2:-64}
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

slot_warnings() {
  grep -cE ': warning: (slot [0-9A-F]{8} [0-9A-F]{8} |none of the )' "$1" || true
}
whole_file_lines() {
  grep -cE ': warning: none of the 30 slots holds its English text: .*; textcheck --renumber finds the numbers of 30 of its 30 records$' "$1" || true
}
show() {  # name figures
  printf "%-24s wall %.3f s  user %.3f s  system %.3f s  peak memory %d KiB  (medians of %d runs)\n" \
    "$1" "$(cut -d' ' -f1 "$2" | median)" "$(cut -d' ' -f2 "$2" | median)" \
    "$(cut -d' ' -f3 "$2" | median)" "$(cut -d' ' -f4 "$2" | median)" "$runs"
}
ratio() {  # figures figures
  paste -d' ' "$1" "$2" | awk '{ print $1 / $5 }' | median
}

for layout in texts script; do
  unmoved="$work/$layout"
  moved="$work/$layout-moved"
  moved_kind=$([[ $layout == texts ]] && echo moved || echo script-moved)
  "$build/bench/make_bench_archive" "$unmoved" 30 lf "$layout" "$entry_kib"
  "$build/bench/make_bench_archive" "$moved" 30 lf "$moved_kind" "$entry_kib"
  files=$(ls "$unmoved/r" | wc -l)
  bytes=$(cat "$unmoved"/r/*.bse | wc -c)
  echo "== layout $layout: $files base files, $bytes bytes, $(du -sh "$moved" | cut -f1) on the disk, texts moved by 0x20 in the moved game"

  (cd "$unmoved" && "$textcheck" >"$work/unmoved-output.txt")
  (cd "$moved" && "$textcheck" >"$work/moved-output.txt")
  unmoved_warnings=$(slot_warnings "$work/unmoved-output.txt")
  moved_warnings=$(slot_warnings "$work/moved-output.txt")
  moved_found=$(whole_file_lines "$work/moved-output.txt")
  echo "unmoved: $unmoved_warnings slot warnings; moved: $moved_warnings slot warnings, $moved_found of them whole-file lines finding the numbers of 30 of 30 records"
  if [[ $unmoved_warnings -ne 0 || $moved_warnings -ne $files || $moved_found -ne $files ]]; then
    echo "the archives are not what this benchmark needs"
    exit 1
  fi

  for figures in unmoved moved renumber; do : >"$work/$figures.txt"; done
  # One run of each first, not counted: it fills the page cache.
  timed_run "$unmoved" /dev/null "$textcheck"
  timed_run "$moved" /dev/null "$textcheck"
  for ((i = 0; i < runs; i++)); do
    timed_run "$unmoved" "$work/unmoved.txt" "$textcheck"
    timed_run "$moved" "$work/moved.txt" "$textcheck"
    timed_run "$moved" "$work/renumber.txt" "$textcheck" --renumber "$work/copies"
    rm -rf "$work/copies"
  done
  show "$layout unmoved" "$work/unmoved.txt"
  show "$layout moved" "$work/moved.txt"
  show "$layout moved --renumber" "$work/renumber.txt"
  echo "$layout moved/unmoved wall time: $(ratio "$work/moved.txt" "$work/unmoved.txt") (median of the $runs pairs)"
  echo "$layout --renumber/plain check of the moved game, wall time: $(ratio "$work/renumber.txt" "$work/moved.txt") (median of the $runs pairs)"
  if [[ $layout == script ]]; then
    rm -rf "$unmoved" "$moved"
    continue
  fi

  # The instructions that callgrind counts for a whole run; counted here as
  # well, as printf's %d of some awk stops at 2^31 - 1.
  instructions() {
    (cd "$1" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$textcheck" 2>&1 >/dev/null) |
      awk '/Collected :/ { print $NF }'
  }
  unmoved_count=$(instructions "$unmoved")
  moved_count=$(instructions "$moved")
  echo "$unmoved_count $moved_count" | awk -v bytes="$bytes" '{
    printf "unmoved: %s instructions, %.2f a byte\n", $1, $1 / bytes
    printf "moved:   %s instructions, %.2f a byte\n", $2, $2 / bytes
    printf "moved/unmoved instructions: %.3f\n", $2 / $1 }'
  rm -rf "$unmoved" "$moved"
done
