#!/usr/bin/env bash
# Benchmarks a batch: COPIES copies (default 200) of the bundled sheets in
# nested folders, converted by `sxfmif sxf2mif -r` with -j 1, with -j 2, and
# as two -j 1 processes run at the same time, each over one half of the tree
# (best of RUNS, default 3, each). Two processes are what the machine gives
# two jobs at most, so -j 2 is held to them: its time over theirs is the
# target (at most 1). -j 2 over -j 1 is printed too. Every output is checked
# to equal the single-file run's byte for byte.
#
#   bench/batch.sh          build a release, make the tree if missing, measure
#
# The sheets that the release converts are used (the version 4 sheet always;
# the version 3 sheet where it is read). Inputs go to bench/out/batch/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
COPIES=${COPIES:-200}
RUNS=${RUNS:-3}
out=$root/bench/out/batch
echo "Building the release..." >&2
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSXFMIF_BUILD_TESTS=OFF -DSXFMIF_BUILD_GUI=OFF >/dev/null
cmake --build build-release >/dev/null
bin=$root/build-release/cli/sxfmif

# The single-file outputs every copy must match.
rm -rf "$out/single"
mkdir -p "$out/single"
sheets=()
for sheet in tests/data/K37007.SXF tests/data/L3710.SXF; do
  if "$bin" sxf2mif -q "$sheet" -o "$out/single" 2>/dev/null; then sheets+=("$sheet"); fi
done

# COPIES copies in a tree four levels deep, hH/dN/eM/copy-K.sxf, whose two
# halves h0 and h1 hold as many copies of each sheet.
place() { echo "h$((i / 2 % 2))/d$((i % 5))/e$((i % 4))"; }
if [ ! -f "$out/tree.done" ] || [ "$(cat "$out/tree.done")" != "halves $COPIES ${sheets[*]}" ]; then
  rm -rf "$out/tree"
  for ((i = 0; i < COPIES; i++)); do
    sheet=${sheets[$((i % ${#sheets[@]}))]}
    dir=$out/tree/$(place)
    mkdir -p "$dir"
    cp "$sheet" "$dir/copy-$i.sxf"
  done
  echo "halves $COPIES ${sheets[*]}" >"$out/tree.done"
fi
bytes=$(du -sb "$out/tree" | cut -f1)

# run_j N: one timed run of `sxfmif sxf2mif -r -j N` over the tree into jN;
# run_halves: one timed run of two `-j 1` processes, one per half of the
# tree, started together. Each prints its elapsed seconds. The previous
# run's outputs go, and the disk is synced, untimed, before each: freeing
# their blocks (discarded on a disk mounted with `discard`) would otherwise
# weigh on the run's syncs.
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
run_j() {
  local jobs=$1 start end
  rm -rf "$out/j$jobs"
  mkdir -p "$out/j$jobs"
  sync
  start=$(date +%s.%N)
  "$bin" sxf2mif -q -r -j "$jobs" "$out/tree" -o "$out/j$jobs"
  end=$(date +%s.%N)
  elapsed "$start" "$end"
}
run_halves() {
  local start end first
  rm -rf "$out/halves"
  mkdir -p "$out/halves/h0" "$out/halves/h1"
  sync
  start=$(date +%s.%N)
  "$bin" sxf2mif -q -r -j 1 "$out/tree/h0" -o "$out/halves/h0" &
  first=$!
  "$bin" sxf2mif -q -r -j 1 "$out/tree/h1" -o "$out/halves/h1"
  wait "$first"
  end=$(date +%s.%N)
  elapsed "$start" "$end"
}
min() { awk -v t="$1" -v b="$2" 'BEGIN { print (b == "" || t < b) ? t : b }'; }
# The best of RUNS of each; -j 2 and the halves by turns, so that other work
# on the machine weighs on both alike.
t1="" t2="" th=""
for ((r = 0; r < RUNS; r++)); do t1=$(min "$(run_j 1)" "$t1"); done
for ((r = 0; r < RUNS; r++)); do
  t2=$(min "$(run_j 2)" "$t2")
  th=$(min "$(run_halves)" "$th")
done

# Every output equals the single-file run of its sheet.
bad=0
for ((i = 0; i < COPIES; i++)); do
  sheet=${sheets[$((i % ${#sheets[@]}))]}
  stem=$(basename "${sheet%.*}")
  rel=$(place)/copy-$i
  for ext in mif mid; do
    cmp -s "$out/j2/$rel.$ext" "$out/single/$stem.$ext" || { echo "differs: $rel.$ext" >&2; bad=1; }
    cmp -s "$out/j1/$rel.$ext" "$out/single/$stem.$ext" || { echo "differs: j1 $rel.$ext" >&2; bad=1; }
    cmp -s "$out/halves/$rel.$ext" "$out/single/$stem.$ext" || { echo "differs: halves $rel.$ext" >&2; bad=1; }
  done
done

printf '| Batch | Files | Input | -j 1 | -j 2 | two -j 1 halves at once | -j 2 / halves | Limit | | -j 2 / -j 1 |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---|---:|\n'
ratio=$(awk -v a="$th" -v b="$t2" 'BEGIN { printf "%.3f", b / a }')
old_ratio=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.3f", b / a }')
met=$(awk -v r="$ratio" 'BEGIN { print (r <= 1) ? 1 : 0 }')
printf '| sxf2mif -r, %s | %d | %d MB | %.2f s | %.2f s | %.2f s | %.3f | 1 | %s | %.3f |\n' \
  "$(basename -a "${sheets[@]}" | tr '\n' ' ' | sed 's/ $//')" "$COPIES" $((bytes / 1048576)) "$t1" "$t2" "$th" \
  "$ratio" "$([ "$met" = 1 ] && echo met || echo "not met")" "$old_ratio"
[ $bad = 0 ] && echo "Every output equals the single-file run's." || { echo "Outputs differ." >&2; exit 1; }
