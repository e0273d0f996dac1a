#!/usr/bin/env bash
# Builds the fuzz targets with clang, once with the byte scanning the machine
# has (SSE2 on x86-64) and once with the portable byte scanning, and runs each
# target of each build for a bounded time over a copy of its seed corpus in
# fuzz/corpus. A finding fails the script; the input that caused it is left in
# the folder printed at the end.
#   ./run_fuzzers.sh [SECONDS_PER_TARGET_AND_BUILD]
# TOOLS_WARNINGS_AS_ERRORS=ON makes any compiler warning fail the build.
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=cmake/build_preset.sh
source cmake/build_preset.sh
seconds=${1:-60}

work=$(mktemp -d "${TMPDIR:-/tmp}/tools-fuzz.XXXXXX")
status=0
for preset in fuzz fuzz-portable; do
  build_preset "$preset" >/dev/null
  for target in record_reader char_table slot directory blockput_number journal; do
    echo "== $preset: ${target}_fuzz for ${seconds} s"
    run=$work/$preset/$target
    mkdir -p "$run/corpus" "$run/findings" "$run/scratch"
    cp fuzz/corpus/"$target"/* "$run/corpus/"
    if ! (cd "$run/findings" && TMPDIR="$run/scratch" "$OLDPWD/build/$preset/fuzz/${target}_fuzz" \
        -max_total_time="$seconds" -timeout=10 -artifact_prefix="$run/findings/" -rss_limit_mb=4096 -print_final_stats=1 \
        "$run/corpus" 2>"$run/log"); then
      tail -40 "$run/log"
      echo "${target}_fuzz of $preset found a fault; its input is in $run/findings"
      status=1
      continue
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$run/log" || true
  done
done
if [ $status -eq 0 ]; then
  rm -rf "$work"
  echo "no findings"
fi
exit $status
