#!/usr/bin/env bash
# Times a whole textpatch run over a full-size synthetic archive (every base
# file of the list, 30 records each, entries over four sparse part files)
# against the floor: a program that makes only the unavoidable system calls for
# the same work. Shows both times, their ratio and each one's peak memory.
# Needs hyperfine and GNU time (Debian: apt-get install hyperfine time).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target textpatch make_bench_archive textpatch_floor >/dev/null
build="$root/build/release"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/textpatch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/make_bench_archive" "$work/textpatch" 30
"$build/bench/make_bench_archive" "$work/floor" 30
sync

# Runs after the first write the same bytes again: each one does the whole work.
hyperfine -N --warmup 2 --runs 10 --prepare sync \
  -n textpatch "bash -c 'cd $work/textpatch && exec $build/textpatch/textpatch'" \
  -n floor "bash -c 'cd $work/floor && exec $build/bench/textpatch_floor plan.bin'"

(cd "$work/textpatch" && /usr/bin/time -f "textpatch: peak memory %M KiB" "$build/textpatch/textpatch" >/dev/null)
(cd "$work/floor" && /usr/bin/time -f "floor: peak memory %M KiB" "$build/bench/textpatch_floor" plan.bin >/dev/null)
for part in "$work"/textpatch/bigfile.*; do
  cmp -s "$part" "$work/floor/$(basename "$part")" || { echo "$(basename "$part") differs from the floor's"; exit 1; }
done
echo "part files equal to the floor's"
