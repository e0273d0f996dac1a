#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time over a
# copy of its seed corpus in fuzz/corpus. Fails on the first finding; the
# input that caused it is left in the folder printed at the end.
#   ./run_fuzzers.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tools-fuzz.XXXXXX")
status=0
for target in record_reader char_table slot directory blockput_number; do
  echo "== ${target}_fuzz for ${seconds} s"
  mkdir -p "$work/$target/corpus" "$work/$target/findings" "$work/$target/scratch"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
  if ! (cd "$work/$target/findings" && TMPDIR="$work/$target/scratch" "$OLDPWD/build/fuzz/fuzz/${target}_fuzz" \
      -max_total_time="$seconds" -timeout=10 -artifact_prefix="$work/$target/findings/" -rss_limit_mb=4096 -print_final_stats=1 \
      "$work/$target/corpus" 2>"$work/$target/log"); then
    tail -40 "$work/$target/log"
    echo "${target}_fuzz found a fault; its input is in $work/$target/findings"
    status=1
    continue
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$target/log" || true
done
if [ $status -eq 0 ]; then
  rm -rf "$work"
  echo "no findings"
fi
exit $status
