#!/usr/bin/env bash
# Checks the Windows zip: exactly the files it should hold, and programs
# that import nothing but Windows' own libraries (the C++ runtime is built
# in). Usage: tools/windows-package-check.sh build-win/sxfmif-VERSION-windows-x86_64.zip
set -euo pipefail
zip=$1
name=$(basename "$zip" .zip)
expected="$name/
$name/LICENSE.txt
$name/README.txt
$name/licences/
$name/licences/CLI11.txt
$name/licences/gcc.txt
$name/licences/mingw-w64.txt
$name/licences/nlohmann-json.txt
$name/sxfmif-gui.exe
$name/sxfmif.exe
$name/ПРОЧТИ.txt"
listing=$(unzip -Z1 "$zip" | LC_ALL=C sort)
if [ "$listing" != "$expected" ]; then
  echo "windows zip: unexpected contents:" >&2
  diff <(echo "$expected") <(echo "$listing") >&2 || true
  exit 1
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
unzip -q "$zip" -d "$root"
# The texts in CR LF lines (Notepad shows LF ones as one line).
for text in README.txt LICENSE.txt ПРОЧТИ.txt; do
  if grep -q $'[^\r]$' "$root/$name/$text"; then
    echo "windows zip: $text has lines without CR LF" >&2
    exit 1
  fi
done
# The libraries every Windows has (msvcrt.dll included).
allowed='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|ole32|advapi32|msvcrt)\.dll$'
for exe in sxfmif.exe sxfmif-gui.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$root/$name/$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  if grep -v -E "$allowed" <<<"$dlls" >&2; then
    echo "windows zip: $exe imports the libraries above" >&2
    exit 1
  fi
  echo "windows zip: $exe imports $(tr '\n' ' ' <<<"$dlls")"
done
# The window's resources: the manifest (without common controls 6 its status
# line cannot be made) and the version of the project.
gui=$root/$name/sxfmif-gui.exe
version=${name#sxfmif-}
version=${version%-windows-x86_64}
grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$gui" ||
  { echo "windows zip: sxfmif-gui.exe has no manifest for common controls 6" >&2; exit 1; }
strings -e l "$gui" | grep -qx "$version" ||
  { echo "windows zip: sxfmif-gui.exe has no version resource for $version" >&2; exit 1; }
echo "windows zip: $(basename "$zip") holds what it should"
