#!/usr/bin/env bash
# Benchmarks sxfmif against GDAL and the I/O floor and prints a Markdown table.
#
#   bench/run.sh            build a release, make the inputs if missing, measure
#
# Environment: SXF_MB (default 100), MIF_POINTS (default 10000000), RUNS (best
# of, default 3), SHEET (default tests/data/K37007.SXF), RESULTS (a file
# that receives the table as well), GDAL (default 1; 0 leaves the GDAL runs
# out, which take most of the time).
#
# Inputs go to bench/out/ and are made once: an SXF of SXF_MB megabytes by
# repeating the records of SHEET, one of a tenth of that size, MIF/MID pairs
# of MIF_POINTS points (plane and geodetic) and of a tenth as many, and two
# pairs made from the big SXF by `sxfmif sxf2mif` (with no options, and with
# --rsc tests/data/default.rsc): what users convert back, with its many
# mostly empty columns, labels and regions with holes. Remove bench/out/real*
# after a change to what sxf2mif writes.
#
# Every figure is a whole process timed by /usr/bin/time -v: elapsed time (the
# best of RUNS) and peak resident memory (the largest). Compared:
#   sxf2mif: `sxfmif sxf2mif` vs `ogr2ogr -f "MapInfo File" -dsco FORMAT=MIF`
#            on the same SXF, and vs the I/O floor: `cat` of the input to
#            /dev/null plus writing as many bytes as our MIF and MID files
#            hold and syncing them to the disk (sxfmif syncs its outputs before
#            putting them in place, so the floor does too).
#   mif2sxf: `sxfmif mif2sxf` (--datatype 0 plane, 3 geodetic; the pairs
#            made from the sheet with no options) vs GDAL reading
#            the same pair into its cheapest output, `ogr2ogr -f Memory`, which
#            reads every feature and writes nothing, and vs its I/O floor:
#            `cat` of the MIF and MID files plus writing and syncing as many
#            bytes as the SXF file we write.
#   info:    `sxfmif info` on the big SXF vs `cat` of it to /dev/null.
#   --rsc:   `sxfmif sxf2mif --rsc tests/data/default.rsc` on the big SXF vs
#            the same without a classifier.
# A conversion and its floor are measured side by side: run 1 of each, then
# run 2 of each, and so on, so that other work on the machine weighs on both
# alike. The load average when the measuring began and ended is printed.
# Before each timed run its previous outputs are removed and the disk synced,
# untimed, so that both sides write new files: replacing a file makes the
# file system free the old one's blocks, which costs tenths of a second on a
# disk mounted with `discard` and fell on one side only (the floor's `>`
# truncates in its open, sxfmif's rename frees the old file). REPLACE=1
# keeps the previous outputs, and both sides replace them in every run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
SXF_MB=${SXF_MB:-100}
MIF_POINTS=${MIF_POINTS:-10000000}
RUNS=${RUNS:-3}
GDAL=${GDAL:-1}
REPLACE=${REPLACE:-0}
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
RSC=$root/tests/data/default.rsc
for real in real real-rsc; do
  if [ ! -s "$out/$real/big.mid" ]; then
    echo "Making $real/big.mif..." >&2
    rm -rf "$out/$real"
    mkdir -p "$out/$real"
    rsc=()
    [ "$real" = real-rsc ] && rsc=(--rsc "$RSC")
    "$sxfmif" sxf2mif --quiet "${rsc[@]}" "$out/big.sxf" -o "$out/$real"
  fi
done

work=$(mktemp -d "$out/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# once NAME COMMAND...: one timed run; the best elapsed seconds so far into
# T[NAME], the largest peak resident set in MB into M[NAME]. The command's
# output goes to $work/NAME.log.
declare -A T M
once() {
  local name=$1
  shift
  # The elapsed time to the millisecond (time -v gives hundredths only).
  local start end
  start=$(date +%s%N)
  if ! /usr/bin/time -v -o "$work/time" "$@" >"$work/$name.log" 2>&1; then
    echo "bench/run.sh: $name failed:" >&2
    cat "$work/$name.log" "$work/time" >&2
    exit 1
  fi
  end=$(date +%s%N)
  local e r
  e=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", (b - a) / 1e9}')
  r=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  if [ -z "${T[$name]:-}" ] || awk -v a="$e" -v b="${T[$name]}" 'BEGIN {exit !(a < b)}'; then T[$name]=$e; fi
  local mb
  mb=$(awk -v k="$r" 'BEGIN {printf "%.0f", k / 1024}')
  if [ -z "${M[$name]:-}" ] || ((mb > M[$name])); then M[$name]=$mb; fi
}
# measure NAME COMMAND...: RUNS runs of one command.
measure() {
  local i
  for ((i = 0; i < RUNS; i++)); do once "$@"; done
  echo "  $1: ${T[$1]} s, ${M[$1]} MB" >&2
}
# side_by_side NAME1 NAME2: RUNS rounds of the commands CMD[NAME1] and
# CMD[NAME2] (shell text), one after the other in each round; before each
# run, untimed, the files OUT[NAME] (shell words) are removed and the disk
# synced, unless REPLACE=1.
declare -A CMD OUT
side_by_side() {
  local i n
  for ((i = 0; i < RUNS; i++)); do
    for n in "$@"; do
      if [ "$REPLACE" != 1 ] && [ -n "${OUT[$n]:-}" ]; then
        sh -c "rm -f ${OUT[$n]}"
        sync
      fi
      once "$n" sh -c "${CMD[$n]}"
    done
  done
  for n in "$@"; do echo "  $n: ${T[$n]} s, ${M[$n]} MB" >&2; done
}

bytes() { stat -L -c %s "$@" | awk '{s += $1} END {print s}'; }
mb() { awk -v b="$1" 'BEGIN {printf "%.0f", b / 1048576}'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# The I/O floor of a conversion: read INPUTS, write and sync BYTES bytes.
floor_cmd() { # BYTES TARGET INPUT...
  local n=$1 target=$2
  shift 2
  printf "cat"
  printf " '%s'" "$@"
  echo " >/dev/null && head -c $n /dev/zero >'$target' && sync '$target'"
}

echo "Measuring (best of $RUNS)..." >&2
load_before=$(load)
for size in big small; do
  sxf=$out/$size.sxf
  mkdir -p "$work/$size-sxfmif" "$work/$size-ogr"
  CMD[sxf2mif-$size]="'$sxfmif' sxf2mif --quiet '$sxf' -o '$work/$size-sxfmif'"
  sh -c "${CMD[sxf2mif-$size]}" # the sizes of the outputs for the floor
  produced=$(bytes "$work/$size-sxfmif/$size.mif" "$work/$size-sxfmif/$size.mid")
  CMD[floor-$size]=$(floor_cmd "$produced" "$work/$size-floor" "$sxf")
  OUT[sxf2mif-$size]="'$work/$size-sxfmif/$size.mif' '$work/$size-sxfmif/$size.mid'"
  OUT[floor-$size]="'$work/$size-floor'"
  side_by_side "sxf2mif-$size" "floor-$size"
  rm -f "$work/$size-floor"
  [ "$GDAL" = 0 ] || measure "ogr-sxf-$size" sh -c "rm -rf '$work/$size-ogr' && ogr2ogr -f 'MapInfo File' -dsco FORMAT=MIF '$work/$size-ogr' '$sxf'"
  rm -rf "$work/$size-sxfmif" "$work/$size-ogr"
done
# With a classifier (names, layers, the variant of each series, styles)
# against without, side by side on the big sheet.
mkdir -p "$work/big-rsc" "$work/big-plain"
CMD[sxf2mif-rsc-big]="'$sxfmif' sxf2mif --quiet --rsc '$root/tests/data/default.rsc' '$out/big.sxf' -o '$work/big-rsc'"
OUT[sxf2mif-rsc-big]="'$work/big-rsc/big.mif' '$work/big-rsc/big.mid'"
CMD[sxf2mif-plain-big]="'$sxfmif' sxf2mif --quiet '$out/big.sxf' -o '$work/big-plain'"
OUT[sxf2mif-plain-big]="'$work/big-plain/big.mif' '$work/big-plain/big.mid'"
side_by_side sxf2mif-rsc-big sxf2mif-plain-big
rm -rf "$work/big-rsc" "$work/big-plain"
CMD[info-big]="'$sxfmif' info '$out/big.sxf'"
CMD[cat-big]="cat '$out/big.sxf' >/dev/null"
side_by_side info-big cat-big
for kind in plane geo; do
  datatype=0
  [ "$kind" = geo ] && datatype=3
  for size in "" -small; do
    mif=$out/$kind$size.mif
    CMD[mif2sxf-$kind$size]="'$sxfmif' mif2sxf --quiet --datatype $datatype '$mif' -o '$work/$kind$size.sxf'"
    sh -c "${CMD[mif2sxf-$kind$size]}"
    produced=$(bytes "$work/$kind$size.sxf")
    CMD[floor-mif-$kind$size]=$(floor_cmd "$produced" "$work/$kind$size-floor" "$mif" "${mif%.mif}.mid")
    OUT[mif2sxf-$kind$size]="'$work/$kind$size.sxf'"
    OUT[floor-mif-$kind$size]="'$work/$kind$size-floor'"
    side_by_side "mif2sxf-$kind$size" "floor-mif-$kind$size"
    rm -f "$work/$kind$size.sxf" "$work/$kind$size-floor"
    [ "$GDAL" = 0 ] || measure "ogr-mif-$kind$size" ogr2ogr -f Memory mem "$mif"
  done
done
for real in real real-rsc; do
  mif=$out/$real/big.mif
  CMD[mif2sxf-$real]="'$sxfmif' mif2sxf --quiet '$mif' -o '$work/$real.sxf'"
  sh -c "${CMD[mif2sxf-$real]}"
  produced=$(bytes "$work/$real.sxf")
  CMD[floor-mif-$real]=$(floor_cmd "$produced" "$work/$real-floor" "$mif" "${mif%.mif}.mid")
  OUT[mif2sxf-$real]="'$work/$real.sxf'"
  OUT[floor-mif-$real]="'$work/$real-floor'"
  side_by_side "mif2sxf-$real" "floor-mif-$real"
  rm -f "$work/$real.sxf" "$work/$real-floor"
  [ "$GDAL" = 0 ] || measure "ogr-mif-$real" ogr2ogr -f Memory mem "$mif"
done
load_after=$(load)

# ---- the table ----
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a != "n/a" && b != "n/a" && b + 0 > 0) printf "%.3f", a / b; else print "n/a"}'; }
verdict() { # VALUE OP LIMIT
  awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN {
    if (v == "n/a" || v == "") { print "not measured"; exit }
    ok = op == "<=" ? v + 0 <= l : v + 0 < l; print ok ? "met" : "MISSED" }'
}
for k in ogr-sxf-big ogr-sxf-small ogr-mif-plane ogr-mif-plane-small ogr-mif-geo ogr-mif-geo-small ogr-mif-real ogr-mif-real-rsc; do
  T[$k]=${T[$k]:-n/a}
  M[$k]=${M[$k]:-n/a}
done
sxf_big=$(bytes "$out/big.sxf")
sxf_small=$(bytes "$out/small.sxf")
pair() { bytes "$out/$1.mif" "$out/$1.mid"; }
columns() { awk 'tolower($1) == "columns" {sub(/\r$/, "", $2); print $2; exit}' "$out/$1/big.mif"; }

table=$(
  echo "Machine: $(nproc) cores, $(awk '/model name/ {sub(/.*: /, ""); print; exit}' /proc/cpuinfo), $(ogr2ogr --version | cut -d, -f1). Best of $RUNS runs, warm page cache."
  echo "Load average (1, 5, 15 minutes): $load_before when the measuring began, $load_after when it ended."
  if [ "$REPLACE" = 1 ]; then
    echo "Outputs replaced in every run (REPLACE=1)."
  else
    echo "Outputs written as new files in every run (the previous ones removed and the disk synced before, untimed)."
  fi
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
      echo "| MIF/MID to SXF, $kind | $n points, $(mb "$(pair "$kind$size")") MB | ${T[mif2sxf-$kind$size]} s | ${T[ogr-mif-$kind$size]} s | ${T[floor-mif-$kind$size]} s | ${M[mif2sxf-$kind$size]} MB | ${M[ogr-mif-$kind$size]} MB |"
    done
  done
  for real in real real-rsc; do
    what="made from the $(mb "$sxf_big") MB SXF"
    [ "$real" = real-rsc ] && what="$what with --rsc"
    echo "| MIF/MID to SXF, $what | $(columns "$real") columns, $(mb "$(pair "$real/big")") MB | ${T[mif2sxf-$real]} s | ${T[ogr-mif-$real]} s | ${T[floor-mif-$real]} s | ${M[mif2sxf-$real]} MB | ${M[ogr-mif-$real]} MB |"
  done
  echo "| info | $(mb "$sxf_big") MB SXF | ${T[info-big]} s | | ${T[cat-big]} s (cat) | ${M[info-big]} MB | |"
  echo
  echo "| Target | Measured | Limit | |"
  echo "|---|---:|---:|---|"
  r=$(ratio "${T[sxf2mif-big]}" "${T[ogr-sxf-big]}")
  echo "| SXF to MIF/MID time / ogr2ogr time ($(mb "$sxf_big") MB) | $r | 0.125 | $(verdict "$r" "<=" 0.125) |"
  r=$(ratio "${T[sxf2mif-big]}" "${T[floor-big]}")
  echo "| SXF to MIF/MID time / I/O floor with sync ($(mb "$sxf_big") MB) | $r | 1.25 | $(verdict "$r" "<=" 1.25) |"
  for kind in plane geo; do
    r=$(ratio "${T[mif2sxf-$kind]}" "${T[floor-mif-$kind]}")
    echo "| MIF/MID to SXF time / I/O floor with sync, $kind | $r | 2 | $(verdict "$r" "<=" 2) |"
  done
  for real in real real-rsc; do
    r=$(ratio "${T[mif2sxf-$real]}" "${T[floor-mif-$real]}")
    echo "| MIF/MID to SXF time / I/O floor with sync, $real | $r | 2 | $(verdict "$r" "<=" 2) |"
  done
  r=$(ratio "${T[sxf2mif-rsc-big]}" "${T[sxf2mif-plain-big]}")
  echo "| SXF to MIF/MID time with a classifier / without ($(mb "$sxf_big") MB) | $r | 1.15 | $(verdict "$r" "<=" 1.15) |"
  r=$(ratio "${T[info-big]}" "${T[cat-big]}")
  echo "| info time / reading the file ($(mb "$sxf_big") MB SXF) | $r | 3 | $(verdict "$r" "<=" 3) |"
  for kind in plane geo; do
    r=$(ratio "${T[mif2sxf-$kind]}" "${T[ogr-mif-$kind]}")
    echo "| MIF/MID to SXF time / GDAL read time, $kind | $r | 0.2 | $(verdict "$r" "<=" 0.2) |"
  done
  echo "| SXF to MIF/MID peak memory, $(mb "$sxf_big") MB input | ${M[sxf2mif-big]} MB | 16 MB | $(verdict "${M[sxf2mif-big]}" "<" 16) |"
  for kind in plane geo; do
    echo "| MIF/MID to SXF peak memory, $kind, $(mb "$(pair "$kind")") MB input | ${M[mif2sxf-$kind]} MB | 16 MB | $(verdict "${M[mif2sxf-$kind]}" "<" 16) |"
  done
  for real in real real-rsc; do
    echo "| MIF/MID to SXF peak memory, $real, $(mb "$(pair "$real/big")") MB input | ${M[mif2sxf-$real]} MB | 16 MB | $(verdict "${M[mif2sxf-$real]}" "<" 16) |"
  done
  echo "| info peak memory, $(mb "$sxf_big") MB SXF | ${M[info-big]} MB | 16 MB | $(verdict "${M[info-big]}" "<" 16) |"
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
