#!/usr/bin/env bash
# Times textcheck against a textpatch run over the full-size synthetic archive
# (every base file of the list, 30 records each), the two run in turn, RUNS
# times each, and prints the median of each figure: wall, user and system
# seconds and peak memory. textcheck --verify is timed the same way.
#   bench/textcheck_vs_textpatch.sh [RUNS]
# Needs GNU time (Debian: apt-get install time).
set -euo pipefail

runs=${1:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The release build leaves the benchmark programs out; this one needs them.
cmake --preset release -DTOOLS_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target textpatch textcheck make_bench_archive >/dev/null
build="$root/build/release"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/textcheck-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/textpatch_runs.sh
source "$root/bench/textpatch_runs.sh"
"$build/bench/make_bench_archive" "$work" 30 >/dev/null
# A first run writes the slots; every later run writes the same bytes again.
(cd "$work" && "$build/textpatch/textpatch" >/dev/null)

declare -A figures
time_once() {  # name command...
  local name=$1
  shift
  (cd "$work" && /usr/bin/time -o "$work/time.txt" -f "%e %U %S %M" "$@" >/dev/null 2>&1) || true
  figures[$name]+="$(tail -1 "$work/time.txt")"$'\n'
}
for ((i = 0; i < runs; i++)); do
  time_once textpatch "$build/textpatch/textpatch"
  time_once textcheck "$build/textcheck/textcheck"
  time_once "textcheck --verify" "$build/textcheck/textcheck" --verify
done

printf '%-20s %8s %8s %8s %12s   (median of %d runs)\n' "" wall user system "peak KiB" "$runs"
for name in textpatch textcheck "textcheck --verify"; do
  printf '%-20s' "$name"
  for column in 1 2 3; do
    printf ' %8s' "$(printf '%s' "${figures[$name]}" | median "$column")"
  done
  printf ' %12s\n' "$(printf '%s' "${figures[$name]}" | median 4)"
done
