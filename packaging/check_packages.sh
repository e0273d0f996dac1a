#!/usr/bin/env bash
# Checks the release packages that package.sh made (in build/packages/, or in
# FOLDER): each archive holds exactly the three programs, README.txt and
# LICENSE.txt at its top; the documents are the guide and the licence, with CR
# LF line ends in the zips; the Windows programs are console programs of the
# right kind with the project's version resource and no runtime DLL beside
# them, the 32-bit ones without MMX or SSE; and the 64-bit textpatch.exe, run
# under Wine on the demo's archive, leaves the same part files and prints the
# same lines as the Linux textpatch.
#
# Usage: packaging/check_packages.sh [FOLDER]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
packages=$(cd "${1:-$root/build/packages}" && pwd)
version=$(sed -n 's/^project(textpatch_tools VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=textpatch-tools-$version

work=$(mktemp -d "${TMPDIR:-/tmp}/package-check.XXXXXX")
export WINEPREFIX="$work/wine-prefix"
export WINEDEBUG=-all
cleanup() {
  if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# check_listing ARCHIVE LISTING FILE...: the archive holds exactly these files.
check_listing() {
  local archive=$1 listing=$2
  shift 2
  local expected
  expected=$(printf '%s\n' "$@" | sort)
  [ "$(sort <<<"$listing")" = "$expected" ] ||
    fail "$archive holds:"$'\n'"$listing"$'\n'"instead of:"$'\n'"$expected"
}

# same_text FILE ORIGINAL LINE_END: FILE is ORIGINAL with LINE_END (lf or crlf).
same_text() {
  local file=$1 original=$2 line_end=$3
  if [ "$line_end" = crlf ]; then
    sed 's/$/\r/' "$original" | cmp -s - "$file" || fail "$file is not $original with CR LF line ends"
  else
    cmp -s "$original" "$file" || fail "$file is not $original"
  fi
}

# check_windows_program EXE ARCH_PATTERN TRIPLET
check_windows_program() {
  local exe=$1 kind=$2 triplet=$3
  local program
  program=$(basename "$exe" .exe)
  file -b "$exe" | grep -q "^$kind" || fail "$exe is $(file -b "$exe"), not $kind"

  local resource
  resource=$("$triplet-windres" -i "$exe" -O rc) || fail "$exe: no resources"
  local value
  for value in \
    "\"ProductName\", \"textpatch tools\"" \
    "\"ProductVersion\", \"$version\"" \
    "\"FileVersion\", \"$version\"" \
    "\"OriginalFilename\", \"$program.exe\"" \
    "\"LegalCopyright\", \"Copyright (c) " \
    "The textpatch tools authors\""; do
    grep -qF "$value" <<<"$resource" || fail "$exe: the version resource has no $value"
  done
  grep -q '"FileDescription", "[^"]' <<<"$resource" || fail "$exe: the version resource has no description"
  grep -q "FILEVERSION ${version//./, }, 0" <<<"$resource" || fail "$exe: FILEVERSION is not $version"

  local dll
  for dll in $("$triplet-objdump" -p "$exe" | sed -n 's/^\tDLL Name: //p'); do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | shell32.dll) ;;
      *) fail "$exe needs $dll, which is not part of Windows" ;;
    esac
  done
}

echo "== Contents"
documents=(README.txt LICENSE.txt)
for system in win32 win64; do
  archive=$packages/$name-$system.zip
  [ -f "$archive" ] || fail "$archive is missing"
  check_listing "$archive" "$(unzip -Z1 "$archive")" \
    textpatch.exe textcheck.exe blockput.exe "${documents[@]}"
  mkdir "$work/$system"
  unzip -q "$archive" -d "$work/$system"
  same_text "$work/$system/README.txt" "$root/docs/guide.md" crlf
  same_text "$work/$system/LICENSE.txt" "$root/LICENSE" crlf
  echo "$archive: ok"
done
archive=$packages/$name-linux-x86_64.tar.gz
[ -f "$archive" ] || fail "$archive is missing"
check_listing "$archive" "$(tar -tzf "$archive")" textpatch textcheck blockput "${documents[@]}"
mkdir "$work/linux"
tar -xzf "$archive" -C "$work/linux"
same_text "$work/linux/README.txt" "$root/docs/guide.md" lf
same_text "$work/linux/LICENSE.txt" "$root/LICENSE" lf
echo "$archive: ok"

echo "== Programs"
for program in textpatch textcheck blockput; do
  check_windows_program "$work/win32/$program.exe" "PE32 executable (console) Intel 80386" i686-w64-mingw32
  check_windows_program "$work/win64/$program.exe" "PE32+ executable (console) x86-64" x86_64-w64-mingw32
  [ -x "$work/linux/$program" ] || fail "$program in the Linux package is not executable"
  file -b "$work/linux/$program" | grep -q "^ELF 64-bit LSB .* x86-64" ||
    fail "$program in the Linux package is $(file -b "$work/linux/$program")"
  for library in $(readelf -d "$work/linux/$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    case $library in
      libc.so.6 | ld-linux-x86-64.so.2) ;;
      *) fail "$program in the Linux package needs $library" ;;
    esac
  done
done
echo "PE32 and PE32+ console programs with version $version, only Windows DLLs; ELF x86-64 needing only the C library"

# The 32-bit programs are for any i686, which may have no MMX or SSE.
for program in textpatch textcheck blockput; do
  if i686-w64-mingw32-objdump -d "$work/win32/$program.exe" | grep -qE '%(x|y)?mm[0-9]'; then
    fail "$program.exe in the 32-bit zip uses MMX or SSE registers, which an i686 may not have"
  fi
done
echo "the 32-bit programs use no MMX or SSE register"

echo "== The 64-bit textpatch.exe under Wine against the Linux textpatch"
mkdir "$WINEPREFIX"
# One server for both programs, instead of one started per program.
wineserver -p
wineboot -i >/dev/null 2>&1
"$root/demo/make_sample_archive.sh" "$work/original"
cp -R "$work/original" "$work/run-linux"
cp -R "$work/original" "$work/run-windows"

linux_status=0
(cd "$work/run-linux" && "$work/linux/textpatch" </dev/null >"$work/linux.out") || linux_status=$?
windows_status=0
(cd "$work/run-windows" && wine "$work/win64/textpatch.exe" </dev/null >"$work/windows.out") ||
  windows_status=$?

[ "$linux_status" = 0 ] || fail "the Linux textpatch ended with $linux_status"
[ "$windows_status" = 0 ] || fail "textpatch.exe ended with $windows_status"
grep -q $'^File r\\\\00000000.bse\t Ok$' "$work/linux.out" ||
  fail "the Linux textpatch did not patch r\\00000000.bse"
cmp -s "$work/original/bigfile.000" "$work/run-linux/bigfile.000" &&
  fail "the Linux textpatch left bigfile.000 as it was"
tr -d '\r' <"$work/windows.out" | cmp -s "$work/linux.out" - ||
  fail "textpatch.exe printed other lines: $(tr -d '\r' <"$work/windows.out" | diff "$work/linux.out" - | head -20)"
for part in bigfile.000 bigfile.001; do
  cmp "$work/run-linux/$part" "$work/run-windows/$part" || fail "the two runs left different $part"
done
echo "same exit code, $(wc -l <"$work/linux.out") lines alike, same part files"

windows_version=$(cd "$work/run-windows" && wine "$work/win64/textcheck.exe" --version | tr -d '\r')
[ "$windows_version" = "textcheck $version" ] || fail "textcheck.exe --version printed $windows_version"
echo "textcheck.exe --version: $windows_version"

echo "All packages are as they should be."
