#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root and checks what it installs:
# its declared dependencies, the installed sxfmif (--version and a
# conversion), the window's program and libraries, the man page listing every
# command, the desktop entry and the icon. Usage: tools/check-package.sh FILE.deb
set -euo pipefail
deb=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/^ *//' >"$root.depends"
for lib in libc6 libstdc++6 libqt6widgets6; do
  grep -q "^$lib" "$root.depends" || { echo "package: $lib not declared" >&2; exit 1; }
done
rm -f "$root.depends"
dpkg -x "$deb" "$root"
"$root/usr/bin/sxfmif" --version
"$root/usr/bin/sxfmif" sxf2mif -q tests/data/K37007.SXF -o "$root"
"$root/usr/bin/sxfmif" mif2sxf -q "$root/K37007.mif" -o "$root/K37007.sxf"
"$root/usr/bin/sxfmif" info "$root/K37007.sxf" >/dev/null
test -x "$root/usr/bin/sxfmif-gui"
if ldd "$root/usr/bin/sxfmif-gui" | grep -q "not found"; then
  ldd "$root/usr/bin/sxfmif-gui" >&2
  exit 1
fi
test -f "$root/usr/share/applications/sxfmif.desktop"
# "Open with" offers the window for .sxf and .mif files
grep -q '^MimeType=application/x-sxf;application/x-mapinfo-mif;$' "$root/usr/share/applications/sxfmif.desktop"
grep -q '^Exec=sxfmif-gui %F$' "$root/usr/share/applications/sxfmif.desktop"
grep -q 'glob pattern="\*.sxf"' "$root/usr/share/mime/packages/sxfmif.xml"
command -v desktop-file-validate >/dev/null && desktop-file-validate "$root/usr/share/applications/sxfmif.desktop"
dpkg-deb -f "$deb" Depends | grep -q qt6-translations-l10n
grep -q '^License: Apache-2.0' "$root/usr/share/doc/sxfmif/copyright"
test -f "$root/usr/share/icons/hicolor/scalable/apps/sxfmif.svg"
man=$(ls "$root"/usr/share/man/man1/sxfmif.1*)
page=$(MANWIDTH=100 man -l "$man" 2>/dev/null || zcat -f "$man")
for cmd in info dump sxf2mif mif2sxf; do
  grep -q "sxfmif $cmd" <<<"$page" || { echo "man page: no $cmd" >&2; exit 1; }
done
echo "package: $(basename "$deb") installs and runs"
