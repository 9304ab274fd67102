#!/usr/bin/env bash
# Cross-compiles sxfmif.exe (build-win) and runs it under Wine on the bundled
# sheets in both directions, with Cyrillic names, a drive letter and
# backslashes; its outputs must equal the Linux build's byte for byte.
# Usage: tools/windows-check.sh PATH/TO/LINUX/sxfmif
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(realpath "$1")
# Warnings are errors in the Linux builds; the MinGW GCC 12 at -O3 reports
# false -Wrestrict overlaps inside the standard library, so not here.
cmake --no-warn-unused-cli -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DSXFMIF_BUILD_GUI=OFF -DSXFMIF_BUILD_TESTS=OFF -DSXFMIF_WERROR=OFF >/dev/null
cmake --build build-win
exe=$(realpath build-win/cli/sxfmif.exe)
wine=$(command -v wine64 || command -v wine)
export WINEPREFIX=$PWD/build-win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns the Unix arguments and names into Unicode by the locale.
export LC_ALL=C.UTF-8
# The SXF writer stamps this date instead of today's: both runs agree.
export SOURCE_DATE_EPOCH=1700000000
work=$PWD/build-win/check
rm -rf "$work"
mkdir -p "$work/linux" "$work/карты/листы"
cp tests/data/K37007.SXF "$work/карты/листы/Лист K37007.SXF"
cp tests/data/L3710.SXF "$work/карты/листы/Лист L3710.SXF"
# Z: is Wine's drive for the root of this file system.
win() { printf 'Z:%s' "$1" | tr / '\\'; }
"$wine" "$exe" --version >/dev/null 2>&1 || true # creates the Wine prefix
status=0
for sheet in K37007 L3710; do
  name="Лист $sheet"
  cp "$work/карты/листы/$name.SXF" "$work/linux/$name.SXF"
  if ! "$linux" sxf2mif -q "$work/linux/$name.SXF" >"$work/linux.log" 2>&1; then
    echo "== $sheet: the Linux build does not convert it; skipped"
    continue
  fi
  "$linux" mif2sxf -q "$work/linux/$name.mif" -o "$work/linux/$name.back.sxf"
  # Twice each: the second run replaces the outputs of the first.
  for run in 1 2; do
    "$wine" "$exe" sxf2mif -q "$(win "$work/карты/листы/$name.SXF")" -o "$(win "$work/карты")"
    "$wine" "$exe" mif2sxf -q "$(win "$work/карты/$name.mif")" -o "$(win "$work/карты/$name.back.sxf")"
  done
  for ext in mif mid back.sxf; do
    if cmp -s "$work/linux/$name.$ext" "$work/карты/$name.$ext"; then
      echo "== $sheet: $ext identical"
    else
      echo "== $sheet: $ext DIFFERS from the Linux build's" >&2
      status=1
    fi
  done
done
# No temporary or lock files left behind.
if ls -A "$work/карты" | grep -q -e '\.tmp-' -e '\.lock$'; then
  echo "== temporary files left:" >&2
  ls -A "$work/карты" >&2
  status=1
fi
exit $status
