#!/usr/bin/env bash
# Builds everything and runs the whole test suite four times:
#   default     the programs as released (optimised across source files);
#   sanitize    under AddressSanitizer and UndefinedBehaviorSanitizer;
#   portable    the same, with the portable byte scanning in place of SSE2;
#   linux-i686  32-bit programs for an i686 without SSE2, under qemu-i386.
# TOOLS_WARNINGS_AS_ERRORS=ON makes any compiler warning fail the build.
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=cmake/build_preset.sh
source cmake/build_preset.sh
for preset in default sanitize portable linux-i686; do
  echo "== $preset build"
  build_preset "$preset"
  ctest --preset "$preset" -j2
done
