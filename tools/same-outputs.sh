#!/usr/bin/env bash
# Records, or checks, a fingerprint of everything the program writes for the
# bundled data: the sheets converted with each set of options, info and dump of
# every input and result, the pairs converted back, and small inputs of the
# benchmark's kinds. Every output file, stdout, stderr and exit code counts.
#
#   tools/same-outputs.sh SXFMIF           compare with tools/same-outputs.sha256
#   tools/same-outputs.sh SXFMIF record    write tools/same-outputs.sha256 anew
#
# A change of the program's output shows as the list of files that differ; the
# outputs are kept in the printed folder for a look.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "$1")
mode=${2:-check}
list=$root/tools/same-outputs.sha256
work=$(mktemp -d "${TMPDIR:-/tmp}/sxfmif-outputs.XXXXXX")
cd "$work"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
# The SXF passport holds the day a sheet was written: every run stamps the day
# the fingerprints were recorded (noon UTC, 2026-12-16), whatever the clock,
# the time zone or a SOURCE_DATE_EPOCH of the caller say.
export SOURCE_DATE_EPOCH=1797422400

mkdir in
cp "$root"/tests/data/*.SXF "$root"/tests/data/*.rsc in/
cp "$root"/tests/data/*.MIF "$root"/tests/data/*.MID "$root"/tests/data/*.mif "$root"/tests/data/*.mid in/
python3 "$root/bench/make_inputs.py" sxf in/K37007.SXF in/bench.sxf 2
python3 "$root/bench/make_inputs.py" mif in/plane.mif 20000 plane
python3 "$root/bench/make_inputs.py" mif in/geo.mif 20000 geo

run() { # NAME ARGS...: runs the program, keeping its stdout, stderr and exit code under NAME
  local name=$1
  shift
  set +e
  "$exe" "$@" >"$name.out" 2>"$name.err" </dev/null
  echo $? >"$name.rc"
  set -e
}

sheets="K37007 L3710 L37141w bench"
for s in $sheets; do
  f=in/$s.SXF
  [ -f "$f" ] || f=in/$s.sxf
  run "info-$s" info "$f"
  run "dump-$s" dump "$f"
  run "dump-raw-$s" dump --raw "$f"
  run "dump-rsc-$s" dump --rsc in/default.rsc "$f"
  for opts in "none" "plain" "rsc" "by-layer" "rsc-plain-codes" "utf8"; do
    case $opts in
      none) args=() ;;
      plain) args=(--plain) ;;
      rsc) args=(--rsc in/default.rsc) ;;
      by-layer) args=(--rsc in/default.rsc --by-layer) ;;
      rsc-plain-codes) args=(--rsc in/default.rsc --plain --codes) ;;
      utf8) args=(--charset UTF-8) ;;
    esac
    d=sxf2mif-$opts-$s
    mkdir "$d"
    run "$d" sxf2mif -j 1 "${args[@]}" "$f" -o "$d"
    for mif in "$d"/*.mif; do
      [ -f "$mif" ] || continue
      b=${mif%.mif}
      run "$b.info" info "$mif"
      run "$b.dump" dump "$mif"
      run "$b.back" mif2sxf -j 1 "$mif" -o "$b.back.sxf"
      run "$b.back-rsc" mif2sxf -j 1 --rsc in/default.rsc "$mif" -o "$b.back-rsc.sxf"
      [ -f "$b.back.sxf" ] && run "$b.back.dump" dump "$b.back.sxf"
    done
  done
done

for mif in in/kela_regions.MIF in/nan_line.mif in/nan_points.mif in/plane.mif in/geo.mif; do
  b=mif-$(basename "${mif%.*}")
  run "$b.info" info "$mif"
  run "$b.dump" dump "$mif"
  run "$b" mif2sxf -j 1 "$mif" -o "$b.sxf"
  run "$b.fixed" mif2sxf -j 1 --fixed-codes --keep-names --scale 1:50000 "$mif" -o "$b.fixed.sxf"
  for f in "$b.sxf" "$b.fixed.sxf"; do
    [ -f "$f" ] && run "$f.dump" dump "$f"
  done
done
run info-rsc info --rsc in/default.rsc

rm -rf in
# The time a conversion took is the one thing that may change from run to run.
find . -type f \( -name '*.out' -o -name '*.err' \) -exec sed -i -E 's/[0-9]+(\.[0-9]+)? s$/T s/' {} +
find . -type f -printf '%P\n' | LC_ALL=C sort | xargs sha256sum >"$work.sha256"
if [ "$mode" = record ]; then
  mv "$work.sha256" "$list"
  rm -rf "$work"
  echo "recorded $(wc -l <"$list") outputs in $list"
elif cmp -s "$work.sha256" "$list"; then
  rm -rf "$work" "$work.sha256"
  echo "the $(wc -l <"$list") outputs are the same as recorded"
else
  echo "outputs differ from the recorded ones (kept in $work):" >&2
  diff "$list" "$work.sha256" >&2 || true
  exit 1
fi
