#!/usr/bin/env bash
# `sxfmif mif2sxf --map` with large mapping tables, against the same
# conversion without a table, and the peak memory of reading a table just
# under the 64 MB a table may take:
#   points:   a pair of 100 000 points whose TYPE column holds "v0" ... in
#             turn, converted without a table, with a table of one rule of
#             ten values, with one rule of a million values (every object
#             meets it), and with 100 000 rules of one value each; and
#             the first object alone with the million values, which is what
#             reading that table costs;
#   lines:    100 000 lines of ten points and four columns (TYPE, N, NAME,
#             HEIGHT), without a table and with the rule of a million values;
#   huge:     a 62 MB table of 31 million numbers in one rule, refused once
#             it passes the values a table may hold: its peak memory (target
#             under 256 MB) and its exit status, also under `ulimit -v
#             1000000` (1 GB of address space), where it must be refused the
#             same way (exit 1), not abort.
# Prints a Markdown table. Inputs go to bench/out/map/ and are made once.
#
#   bench/map.sh            build a release, make the inputs if missing, measure
#
# Environment: RUNS (best of, default 3), BUILD (the release's build folder,
# default build-release).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
RUNS=${RUNS:-3}
BUILD=${BUILD:-build-release}
out=$root/bench/out/map
mkdir -p "$out"
[ -x /usr/bin/time ] || { echo "bench/map.sh: /usr/bin/time is needed (Debian package time)" >&2; exit 1; }
echo "Building the release..." >&2
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSXFMIF_BUILD_TESTS=OFF -DSXFMIF_BUILD_GUI=OFF >/dev/null
cmake --build "$BUILD" --target sxfmif >/dev/null
sxfmif=$root/$BUILD/cli/sxfmif

python3 - "$out" <<'PY'
import os, sys
out = sys.argv[1]
def path(name):
    return os.path.join(out, name)
objects = 100000
if not os.path.exists(path("points.mid")):
    with open(path("points.mif"), "w") as f:
        f.write('Version 300\nCharset "WindowsCyrillic"\nDelimiter ","\n'
                'CoordSys Earth Projection 8, 1001, "m", 39, 0, 1, 7500000, 0\n'
                "Columns 2\n  TYPE Char(10)\n  N Integer\nData\n")
        f.write("".join("Point %d %d\n" % (7400000 + i % 1000, 6170000 + i // 1000) for i in range(objects)))
    with open(path("points.mid"), "w") as f:
        f.write("".join('"v%d",%d\n' % (i, i) for i in range(objects)))
# the same pair cut to its first object: what reading a table costs alone
os.makedirs(path("one"), exist_ok=True)
if not os.path.exists(path("one/points.mid")):
    text = open(path("points.mif")).read()
    open(path("one/points.mif"), "w").write(text[:text.index("Data\n") + 5] + text.split("Data\n")[1].split("\n")[0] + "\n")
    open(path("one/points.mid"), "w").write(open(path("points.mid")).readline())
# 100 000 lines of ten points with four columns, more like a real map's
# objects than bare points
if not os.path.exists(path("lines.mid")):
    with open(path("lines.mif"), "w") as f:
        f.write('Version 300\nCharset "WindowsCyrillic"\nDelimiter ","\n'
                'CoordSys Earth Projection 8, 1001, "m", 39, 0, 1, 7500000, 0\n'
                "Columns 4\n  TYPE Char(10)\n  N Integer\n  NAME Char(40)\n  HEIGHT Float\nData\n")
        for i in range(objects):
            x, y = 7400000 + (i % 1000) * 10, 6170000 + (i // 1000) * 10
            f.write("Pline 10\n" + "".join("%d.%d %d.%d\n" % (x + k, k, y + k * 3 % 7, k) for k in range(10)))
            f.write("    Pen (1,2,0)\n")
    with open(path("lines.mid"), "w") as f:
        f.write("".join('"v%d",%d,"улица %d",%d.5\n' % (i, i, i % 977, i % 300) for i in range(objects)))
def table(name, rules, key="points"):
    if os.path.exists(path(name)):
        return
    with open(path(name), "w") as f:
        f.write('{"inputs": {"%s": {"rules": [\n' % key)
        f.write(",\n".join(rules))
        f.write(',\n{"code": 2, "local": "%s"}]}}}\n' % ("point" if key == "points" else "line"))
def values(n):
    return "[" + ",".join('"v%d"' % i for i in range(n)) + "]"
table("ten.json", ['{"when": {"TYPE": %s}, "code": 1, "local": "point"}' % values(10)])
table("million.json", ['{"when": {"TYPE": %s}, "code": 1, "local": "point"}' % values(1000000)])
table("lines-million.json", ['{"when": {"TYPE": %s}, "code": 1, "local": "line"}' % values(1000000)], "lines")
table("rules.json", ['{"when": {"TYPE": "v%d"}, "code": %d, "local": "point"}' % (i, 10 + i) for i in range(100000)])
if not os.path.exists(path("huge.json")):
    with open(path("huge.json"), "w") as f:
        f.write('{"inputs": {"points": {"rules": [{"when": {"TYPE": [')
        f.write("1," * 31000000)
        f.write('1]}, "code": 1}]}}}\n')
PY

# measure NAME ARGS...: the best elapsed seconds of RUNS runs and the largest
# peak resident memory in MB, as "SECONDS MB".
measure() {
  local best="" peak=0 s m
  for _ in $(seq "$RUNS"); do
    rm -f "$out/out.sxf"
    /usr/bin/time -v -o "$out/time" "$sxfmif" "$@" >/dev/null 2>"$out/err" || true
    s=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); t = 0; for (i = 1; i <= n; i++) t = t * 60 + p[i]; print t}' "$out/time")
    m=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$out/time")
    best=$(awk -v a="$best" -v b="$s" 'BEGIN {print (a == "" || b < a) ? b : a}')
    peak=$((m > peak ? m : peak))
  done
  echo "$best $peak"
}
pair=$out/points.mif
read -r t0 m0 < <(measure mif2sxf --quiet "$pair" -o "$out/out.sxf")
echo "| Run (100 000 objects) | Time | Peak | Against no table | |"
echo "|---|---:|---:|---:|---|"
echo "| no table | $t0 s | $m0 MB | 1.00 | |"
for name in ten million rules; do
  read -r t m < <(measure mif2sxf --quiet "$pair" --map "$out/$name.json" -o "$out/out.sxf")
  ratio=$(awk -v a="$t" -v b="$t0" 'BEGIN {printf "%.2f", a / b}')
  case $name in
  ten) what="one rule of 10 values" ;;
  million) what="one rule of 1 000 000 values" ;;
  rules) what="100 000 rules of one value" ;;
  esac
  verdict=""
  [ "$name" = million ] && verdict=$(awk -v r="$ratio" 'BEGIN {print (r <= 1.5) ? "met (target 1.5)" : "MISSED (target 1.5)"}')
  echo "| --map: $what | $t s | $m MB | $ratio | $verdict |"
done
read -r t m < <(measure mif2sxf --quiet "$out/one/points.mif" --map "$out/million.json" -o "$out/out.sxf")
echo "| --map: one rule of 1 000 000 values, the first object alone (reading the table) | $t s | $m MB | | |"
read -r l0 lm0 < <(measure mif2sxf --quiet "$out/lines.mif" -o "$out/out.sxf")
read -r l lm < <(measure mif2sxf --quiet "$out/lines.mif" --map "$out/lines-million.json" -o "$out/out.sxf")
ratio=$(awk -v a="$l" -v b="$l0" 'BEGIN {printf "%.2f", a / b}')
verdict=$(awk -v r="$ratio" 'BEGIN {print (r <= 1.5) ? "met (target 1.5)" : "MISSED (target 1.5)"}')
echo "| 100 000 lines of ten points, four columns: no table | $l0 s | $lm0 MB | 1.00 | |"
echo "| 100 000 lines of ten points, four columns: --map, one rule of 1 000 000 values | $l s | $lm MB | $ratio | $verdict |"
rm -f "$out/out.sxf"

echo
huge=$out/huge.json
size=$(awk -v b="$(stat -c %s "$huge")" 'BEGIN {printf "%.0f MB", b / 1048576}')
read -r t m < <(RUNS=1 measure mif2sxf --quiet "$pair" --map "$huge" -o "$out/out.sxf")
set +e
"$sxfmif" mif2sxf --quiet "$pair" --map "$huge" -o "$out/out.sxf" >/dev/null 2>"$out/err"
status=$?
(ulimit -v 1000000; exec "$sxfmif" mif2sxf --quiet "$pair" --map "$huge" -o "$out/out.sxf") >/dev/null 2>"$out/err-limited"
limited=$?
set -e
verdict=$(awk -v m="$m" -v s="$status" -v l="$limited" 'BEGIN {print (m < 256 && s == 1 && l == 1) ? "met" : "MISSED"}')
echo "| Table | Size | Time | Peak | Exit | Exit under 1 GB | |"
echo "|---|---:|---:|---:|---:|---:|---|"
echo "| 31 million numbers | $size | $t s | $m MB | $status | $limited | $verdict |"
echo
echo "Its refusal: $(head -c 300 "$out/err")"
rm -f "$out/out.sxf"
