#!/usr/bin/env bash
# Peak memory of `sxfmif mif2sxf` and `sxfmif dump` on hostile MIF/MID pairs
# that would grow memory without bound if a reader held what they hold:
#   coordsys: a 12 MB MIF whose CoordSys clause is continued over 400 000
#             lines (refused once the clause passes 64 KB);
#   columns:  100 000 columns and 300 rows of one cell each;
#   region:   one region of 4 million points (left out by mif2sxf: an SXF
#             record holds 500 000 at most; dump shows the first 500 000).
# Prints a Markdown table; every peak must stay under 64 MB. Inputs go to
# bench/out/hostile/ and are made once.
#
#   bench/hostile.sh        build a release, make the inputs if missing, measure
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/bench/out/hostile
mkdir -p "$out"
[ -x /usr/bin/time ] || { echo "bench/hostile.sh: /usr/bin/time is needed (Debian package time)" >&2; exit 1; }
echo "Building the release..." >&2
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSXFMIF_BUILD_TESTS=OFF -DSXFMIF_BUILD_GUI=OFF >/dev/null
cmake --build build-release --target sxfmif >/dev/null
sxfmif=$root/build-release/cli/sxfmif

python3 - "$out" <<'PY'
import os, sys
out = sys.argv[1]
head = 'Version 300\nCharset "WindowsCyrillic"\nDelimiter ","\n'
def made(name):
    return os.path.exists(os.path.join(out, name + ".mid"))
if not made("coordsys"):
    with open(os.path.join(out, "coordsys.mif"), "w") as f:
        f.write(head + 'CoordSys Earth Projection 8, 1001, "m", 39, 0, 1, 7500000, 0\n')
        line = "  Bounds (7000000, 4000000) (8000000, 6000000)\n"
        for _ in range(12 * 1024 * 1024 // len(line)):
            f.write(line)
        f.write("Columns 1\n  a Integer\nData\nPoint 1 2\n")
    open(os.path.join(out, "coordsys.mid"), "w").write("1\n")
if not made("columns"):
    n, rows = 100000, 300
    with open(os.path.join(out, "columns.mif"), "w") as f:
        f.write(head + "Columns %d\n" % n)
        f.write("".join("  c%d Integer\n" % i for i in range(n)))
        f.write("Data\n")
        f.write("Point 1 2\n" * rows)
    row = ",".join(str(i % 10) for i in range(n)) + "\n"
    with open(os.path.join(out, "columns.mid"), "w") as f:
        for _ in range(rows):
            f.write(row)
if not made("region"):
    n = 4000000
    with open(os.path.join(out, "region.mif"), "w") as f:
        f.write(head + "Columns 1\n  a Integer\nData\nRegion 1\n  %d\n" % n)
        step = 100000
        for start in range(0, n, step):
            f.write("".join("%d %d\n" % (i, i % 1000) for i in range(start, start + step)))
    open(os.path.join(out, "region.mid"), "w").write("1\n")
PY

# peak NAME COMMAND...: the command's peak resident memory in MB (it may fail).
peak() {
  /usr/bin/time -v -o "$out/time" "$@" >/dev/null 2>"$out/err" || true
  awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$out/time"
}
echo "| Input | MIF size | mif2sxf peak | dump peak | Limit | |"
echo "|---|---:|---:|---:|---:|---|"
for name in coordsys columns region; do
  mif=$out/$name.mif
  a=$(peak "$sxfmif" mif2sxf --quiet "$mif" -o "$out/$name.sxf")
  b=$(peak "$sxfmif" dump "$mif")
  size=$(awk -v b="$(stat -c %s "$mif")" 'BEGIN {printf "%.0f MB", b / 1048576}')
  verdict=$(awk -v a="$a" -v b="$b" 'BEGIN {print (a < 64 && b < 64) ? "met" : "MISSED"}')
  echo "| $name | $size | $a MB | $b MB | 64 MB | $verdict |"
  rm -f "$out/$name.sxf"
done
