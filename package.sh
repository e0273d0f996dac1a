#!/usr/bin/env bash
# Builds the release packages: textpatch-tools-VERSION-win32.zip, -win64.zip
# and -linux-x86_64.tar.gz, and puts them into build/packages/.
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=cmake/build_preset.sh
source cmake/build_preset.sh

rm -rf build/packages
mkdir -p build/packages
for preset in package-windows-x86 package-windows-x64 package-linux; do
  echo "== $preset"
  build_preset "$preset"
  rm -f "build/$preset"/textpatch-tools-*
  (cd "build/$preset" && cpack -C Release >/dev/null)
  mv "build/$preset"/textpatch-tools-* build/packages/
done
ls -l build/packages
