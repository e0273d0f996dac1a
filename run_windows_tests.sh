#!/usr/bin/env bash
# Builds both programs and the test suite for 32-bit and 64-bit Windows with
# the MinGW-w64 cross compilers, and runs the 64-bit suite under Wine.
#
# The 32-bit build is compiled and linked only: Wine can't start 32-bit
# programs on a kernel without 32-bit support. The same code for the same
# processor runs its tests as 32-bit Linux programs (run_tests.sh, linux-i686).
# TOOLS_WARNINGS_AS_ERRORS=ON makes any compiler warning fail the build.
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=cmake/build_preset.sh
source cmake/build_preset.sh

prefix=$(mktemp -d "${TMPDIR:-/tmp}/wine-prefix.XXXXXX")
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT

echo "== Windows 32-bit build (compiled and linked, not run)"
build_preset windows-x86

echo "== Windows 64-bit build"
build_preset windows-x64

echo "== Starting Wine in $prefix"
# One server for all the test programs, instead of one started per program.
wineserver -p
wineboot -i >/dev/null 2>&1

echo "== Windows 64-bit tests under Wine"
# Wine can fail to start a program while the machine is busy, before the
# program runs at all; what failed is run once more, alone, before it counts.
if ! ctest --preset windows-x64 -j2; then
  echo "== Running the failed tests again"
  ctest --preset windows-x64 --rerun-failed --output-on-failure
fi
