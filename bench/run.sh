#!/usr/bin/env bash
# Benchmarks sxfmif against GDAL and the I/O floor and prints a Markdown table.
#
#   bench/run.sh            build a release, make the inputs if missing, measure
#
# Environment: SXF_MB (default 100), MIF_POINTS (default 10000000), RUNS (best
# of, default 3), SHEET (default tests/data/K37007.SXF), RESULTS (a file
# that receives the table as well).
#
# Inputs go to bench/out/ and are made once: an SXF of SXF_MB megabytes by
# repeating the records of SHEET, one of a tenth of that size, and MIF/MID
# pairs of MIF_POINTS points (plane and geodetic) and of a tenth as many.
#
# Every figure is a whole process timed by /usr/bin/time -v: elapsed time (the
# best of RUNS) and peak resident memory (the largest). Compared:
#   sxf2mif: `sxfmif sxf2mif` vs `ogr2ogr -f "MapInfo File" -dsco FORMAT=MIF`
#            on the same SXF, and vs the I/O floor: `cat` of the input to
#            /dev/null plus writing as many bytes as our MIF and MID files
#            hold and syncing them to the disk (sxfmif syncs its outputs before
#            putting them in place, so the floor does too).
#   mif2sxf: `sxfmif mif2sxf` (--datatype 0 plane, 3 geodetic) vs GDAL reading
#            the same pair into its cheapest output, `ogr2ogr -f Memory`, which
#            reads every feature and writes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
SXF_MB=${SXF_MB:-100}
MIF_POINTS=${MIF_POINTS:-10000000}
RUNS=${RUNS:-3}
SHEET=${SHEET:-$root/tests/data/K37007.SXF}
out=$root/bench/out
mkdir -p "$out"

for tool in ogr2ogr python3; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is needed" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "bench/run.sh: /usr/bin/time is needed (Debian package time)" >&2; exit 1; }
[ -f "$SHEET" ] || { echo "bench/run.sh: the sheet $SHEET is missing (set SHEET)" >&2; exit 1; }

echo "Building the release..." >&2
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSXFMIF_BUILD_TESTS=OFF -DSXFMIF_BUILD_GUI=OFF >/dev/null
cmake --build build-release --target sxfmif >/dev/null
sxfmif=$root/build-release/cli/sxfmif

small_mb=$(( (SXF_MB + 9) / 10 ))
small_points=$(( MIF_POINTS / 10 ))
make_input() { # FILE ARGS...: makes FILE with make_inputs.py unless it is there
  local file=$1
  shift
  if [ ! -s "$file" ]; then
    echo "Making $(basename "$file")..." >&2
    python3 "$root/bench/make_inputs.py" "$@"
  fi
}
make_input "$out/big.sxf" sxf "$SHEET" "$out/big.sxf" "$SXF_MB"
make_input "$out/small.sxf" sxf "$SHEET" "$out/small.sxf" "$small_mb"
make_input "$out/plane.mif" mif "$out/plane.mif" "$MIF_POINTS" plane
make_input "$out/plane-small.mif" mif "$out/plane-small.mif" "$small_points" plane
make_input "$out/geo.mif" mif "$out/geo.mif" "$MIF_POINTS" geo
make_input "$out/geo-small.mif" mif "$out/geo-small.mif" "$small_points" geo

work=$(mktemp -d "$out/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# measure NAME COMMAND...: best elapsed seconds into T[NAME], largest peak
# resident set in MB into M[NAME]. The command's output goes to $work/NAME.log.
declare -A T M
measure() {
  local name=$1
  shift
  local best="" peak=0 i
  for ((i = 0; i < RUNS; i++)); do
    if ! /usr/bin/time -v -o "$work/time" "$@" >"$work/$name.log" 2>&1; then
      echo "bench/run.sh: $name failed:" >&2
      cat "$work/$name.log" "$work/time" >&2
      exit 1
    fi
    local e r
    e=$(awk -F': ' '/Elapsed \(wall clock\)/ {
          n = split($2, p, ":"); s = 0
          for (k = 1; k <= n; k++) s = s * 60 + p[k]
          print s }' "$work/time")
    r=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    if [ -z "$best" ] || awk -v a="$e" -v b="$best" 'BEGIN {exit !(a < b)}'; then best=$e; fi
    if ((r > peak)); then peak=$r; fi
  done
  T[$name]=$best
  M[$name]=$(awk -v k="$peak" 'BEGIN {printf "%.0f", k / 1024}')
  echo "  $name: ${best} s, ${M[$name]} MB" >&2
}

bytes() { stat -L -c %s "$@" | awk '{s += $1} END {print s}'; }
mb() { awk -v b="$1" 'BEGIN {printf "%.0f", b / 1048576}'; }

# The I/O floor of a conversion: read INPUT, write and sync BYTES bytes.
floor_cmd() { # INPUT BYTES TARGET
  echo "cat '$1' >/dev/null && head -c $2 /dev/zero >'$3' && sync '$3'"
}

echo "Measuring (best of $RUNS)..." >&2
for size in big small; do
  sxf=$out/$size.sxf
  mkdir -p "$work/$size-sxfmif" "$work/$size-ogr"
  measure "sxf2mif-$size" "$sxfmif" sxf2mif --quiet "$sxf" -o "$work/$size-sxfmif"
  produced=$(bytes "$work/$size-sxfmif/$size.mif" "$work/$size-sxfmif/$size.mid")
  measure "floor-$size" sh -c "$(floor_cmd "$sxf" "$produced" "$work/$size-floor")"
  rm -f "$work/$size-floor"
  measure "ogr-sxf-$size" sh -c "rm -rf '$work/$size-ogr' && ogr2ogr -f 'MapInfo File' -dsco FORMAT=MIF '$work/$size-ogr' '$sxf'"
  rm -rf "$work/$size-sxfmif" "$work/$size-ogr"
done
for kind in plane geo; do
  datatype=0
  [ "$kind" = geo ] && datatype=3
  for size in "" -small; do
    mif=$out/$kind$size.mif
    measure "mif2sxf-$kind$size" "$sxfmif" mif2sxf --quiet --datatype "$datatype" "$mif" -o "$work/$kind$size.sxf"
    rm -f "$work/$kind$size.sxf"
    measure "ogr-mif-$kind$size" ogr2ogr -f Memory mem "$mif"
  done
done

# ---- the table ----
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.3f", a / b; else print "n/a"}'; }
verdict() { # VALUE OP LIMIT
  awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN {ok = op == "<=" ? v <= l : v < l; print ok ? "met" : "MISSED"}'
}
sxf_big=$(bytes "$out/big.sxf")
sxf_small=$(bytes "$out/small.sxf")
pair() { bytes "$out/$1.mif" "$out/$1.mid"; }

table=$(
  echo "Machine: $(nproc) cores, $(awk '/model name/ {sub(/.*: /, ""); print; exit}' /proc/cpuinfo), $(ogr2ogr --version | cut -d, -f1). Best of $RUNS runs, warm page cache."
  echo
  echo "| Conversion | Input | sxfmif | GDAL | I/O floor | sxfmif peak memory | GDAL peak memory |"
  echo "|---|---|---:|---:|---:|---:|---:|"
  for size in big small; do
    s=$(bytes "$out/$size.sxf")
    echo "| SXF to MIF/MID | $(mb "$s") MB SXF | ${T[sxf2mif-$size]} s | ${T[ogr-sxf-$size]} s | ${T[floor-$size]} s | ${M[sxf2mif-$size]} MB | ${M[ogr-sxf-$size]} MB |"
  done
  for kind in plane geo; do
    for size in "" -small; do
      n=$MIF_POINTS
      [ "$size" = -small ] && n=$small_points
      echo "| MIF/MID to SXF, $kind | $n points, $(mb "$(pair "$kind$size")") MB | ${T[mif2sxf-$kind$size]} s | ${T[ogr-mif-$kind$size]} s | | ${M[mif2sxf-$kind$size]} MB | ${M[ogr-mif-$kind$size]} MB |"
    done
  done
  echo
  echo "| Target | Measured | Limit | |"
  echo "|---|---:|---:|---|"
  r=$(ratio "${T[sxf2mif-big]}" "${T[ogr-sxf-big]}")
  echo "| SXF to MIF/MID time / ogr2ogr time ($(mb "$sxf_big") MB) | $r | 0.125 | $(verdict "$r" "<=" 0.125) |"
  r=$(ratio "${T[sxf2mif-big]}" "${T[floor-big]}")
  echo "| SXF to MIF/MID time / I/O floor ($(mb "$sxf_big") MB) | $r | 2.5 | $(verdict "$r" "<=" 2.5) |"
  for kind in plane geo; do
    r=$(ratio "${T[mif2sxf-$kind]}" "${T[ogr-mif-$kind]}")
    echo "| MIF/MID to SXF time / GDAL read time, $kind | $r | 0.2 | $(verdict "$r" "<=" 0.2) |"
  done
  echo "| SXF to MIF/MID peak memory, $(mb "$sxf_big") MB input | ${M[sxf2mif-big]} MB | 64 MB | $(verdict "${M[sxf2mif-big]}" "<" 64) |"
  for kind in plane geo; do
    lim=$(( $(mb "$(pair "$kind")") + 64 ))
    echo "| MIF/MID to SXF peak memory, $kind | ${M[mif2sxf-$kind]} MB | $lim MB | $(verdict "${M[mif2sxf-$kind]}" "<" "$lim") |"
  done
  r=$(ratio "${T[sxf2mif-big]}" "${T[sxf2mif-small]}")
  echo "| SXF to MIF/MID time, $(ratio "$sxf_big" "$sxf_small" | cut -c1-4)x input | ${r}x | 11x | $(verdict "$r" "<=" 11) |"
  for kind in plane geo; do
    r=$(ratio "${T[mif2sxf-$kind]}" "${T[mif2sxf-$kind-small]}")
    echo "| MIF/MID to SXF time, 10x points, $kind | ${r}x | 11x | $(verdict "$r" "<=" 11) |"
  done
)
echo "$table"
[ -n "${RESULTS:-}" ] && echo "$table" >"$RESULTS"
exit 0
