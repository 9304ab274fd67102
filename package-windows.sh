#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 (sxfmif.exe, the command
# line, and sxfmif-gui.exe, the window) and packs them with the README and
# the licences of the libraries built into them (CLI11, nlohmann/json, the
# MinGW-w64 runtime with its threads library, GCC's runtime) into
# build-win/sxfmif-VERSION-windows-x86_64.zip; prints the zip's path.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
# As tools/windows-check.sh builds them.
cmake --no-warn-unused-cli -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DSXFMIF_BUILD_GUI=OFF -DSXFMIF_BUILD_TESTS=OFF -DSXFMIF_WERROR=OFF >/dev/null
cmake --build build-win --target sxfmif sxfmif-gui >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
name=sxfmif-$version-windows-x86_64
stage=build-win/package/$name
rm -rf build-win/package "build-win/$name.zip"
mkdir -p "$stage/licences"
cp build-win/cli/sxfmif.exe build-win/win/sxfmif-gui.exe "$stage/"
# Texts Notepad shows as they are: CR LF lines, the Russian one in UTF-8
# with its byte order mark.
sed 's/$/\r/' README.md >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
{ printf '\357\273\277'; sed 's/$/\r/' docs/ПРОЧТИ.txt; } >"$stage/ПРОЧТИ.txt"
# One date for the programs' headers (strip stamps the time it runs, or
# SOURCE_DATE_EPOCH's) and for every entry of the zip.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1700000000}
x86_64-w64-mingw32-strip "$stage/sxfmif.exe" "$stage/sxfmif-gui.exe"
cp /usr/share/doc/libcli11-dev/copyright "$stage/licences/CLI11.txt"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$stage/licences/nlohmann-json.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licences/mingw-w64.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/gcc.txt"
# One date for every entry and one order of them: the same sources give the
# same zip, on any day and in any time zone (a zip keeps local times: they
# are written as UTC's).
find "$stage" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
(cd build-win/package && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X "../$name.zip" -@)
echo "build-win/$name.zip"
