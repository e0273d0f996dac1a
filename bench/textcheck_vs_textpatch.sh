#!/usr/bin/env bash
# Times textcheck against textpatch over the full-size synthetic game whose
# slots hold the game's texts (every base file of the list, 30 records each):
# a first textpatch run writes the translations and keeps the journal, then
# textpatch's repeated run (nothing to write), textcheck and textcheck
# --verify run in turn, RUNS times each. Prints the median of each figure
# (wall, user and system seconds, peak memory), textcheck's ratios to the
# repeated run in user, system and all CPU time, and the system calls of one
# run of each (strace -c).
#   bench/textcheck_vs_textpatch.sh [RUNS]
# Needs GNU time and strace (Debian: apt-get install time strace).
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
game="$work/game"
"$build/bench/make_bench_archive" "$game" 30 lf texts >/dev/null
(cd "$game" && "$build/textpatch/textpatch" >/dev/null)

names=(textpatch textcheck "textcheck --verify")
commands=("$build/textpatch/textpatch" "$build/textcheck/textcheck" "$build/textcheck/textcheck --verify")
for ((i = 0; i < runs; i++)); do
  for n in 0 1 2; do
    # shellcheck disable=SC2086
    timed_run "$game" "$work/figures-$n" ${commands[$n]}
  done
done

printf '%-20s %8s %8s %8s %10s %14s   (medians of %d runs)\n' "" wall user system "peak KiB" "system calls" "$runs"
for n in 0 1 2; do
  # shellcheck disable=SC2086
  calls=$(cd "$game" && strace -f -c -o "$work/strace.txt" ${commands[$n]} >/dev/null 2>&1 &&
    awk '$NF == "total" { print $4 }' "$work/strace.txt")
  echo "$calls" >"$work/calls-$n"
  printf '%-20s %8s %8s %8s %10s %14s\n' "${names[$n]}" \
    "$(median 1 <"$work/figures-$n")" "$(median 2 <"$work/figures-$n")" \
    "$(median 3 <"$work/figures-$n")" "$(median 4 <"$work/figures-$n")" "$calls"
done
ratio() {  # column of figures-1 over figures-0, run by run, then the median
  paste -d' ' "$work/figures-1" "$work/figures-0" |
    awk -v c="$1" '{ n = split($0, f, " "); h = n / 2; if (c == 0) print (f[2] + f[3]) / (f[h + 2] + f[h + 3]); else print f[c] / f[h + c] }' |
    median
}
printf 'textcheck / textpatch: user %.2f, system %.2f, CPU %.2f, system calls %.2f\n' \
  "$(ratio 2)" "$(ratio 3)" "$(ratio 0)" \
  "$(awk '{ print $1 }' "$work/calls-1" | paste - "$work/calls-0" | awk '{ print $1 / $2 }')"
