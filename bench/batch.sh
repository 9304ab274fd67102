#!/usr/bin/env bash
# Benchmarks a batch: COPIES copies (default 200) of the bundled sheets in
# nested folders, converted by `sxfmif sxf2mif -r` with -j 1 and with -j 2
# (best of RUNS, default 3, each); prints both times and their ratio, and
# checks that every output equals the single-file run's byte for byte.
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

# COPIES copies in a tree three levels deep: dN/eM/copy-K.sxf.
if [ ! -f "$out/tree.done" ] || [ "$(cat "$out/tree.done")" != "$COPIES ${sheets[*]}" ]; then
  rm -rf "$out/tree"
  for ((i = 0; i < COPIES; i++)); do
    sheet=${sheets[$((i % ${#sheets[@]}))]}
    dir=$out/tree/d$((i % 5))/e$((i % 4))
    mkdir -p "$dir"
    cp "$sheet" "$dir/copy-$i.sxf"
  done
  echo "$COPIES ${sheets[*]}" >"$out/tree.done"
fi
bytes=$(du -sb "$out/tree" | cut -f1)

best() { # best elapsed seconds of RUNS runs of: sxfmif sxf2mif -r -j N
  local jobs=$1 best="" t
  for ((r = 0; r < RUNS; r++)); do
    # The previous run's outputs go, and the disk is synced, untimed: freeing
    # their blocks (discarded on a disk mounted with `discard`) would
    # otherwise weigh on this run's syncs.
    rm -rf "$out/j$jobs"
    mkdir -p "$out/j$jobs"
    sync
    local start end
    start=$(date +%s.%N)
    "$bin" sxf2mif -q -r -j "$jobs" "$out/tree" -o "$out/j$jobs"
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}
t1=$(best 1)
t2=$(best 2)

# Every output equals the single-file run of its sheet.
bad=0
for ((i = 0; i < COPIES; i++)); do
  sheet=${sheets[$((i % ${#sheets[@]}))]}
  stem=$(basename "${sheet%.*}")
  rel=d$((i % 5))/e$((i % 4))/copy-$i
  for ext in mif mid; do
    cmp -s "$out/j2/$rel.$ext" "$out/single/$stem.$ext" || { echo "differs: $rel.$ext" >&2; bad=1; }
    cmp -s "$out/j1/$rel.$ext" "$out/single/$stem.$ext" || { echo "differs: j1 $rel.$ext" >&2; bad=1; }
  done
done

printf '| Batch | Files | Input | -j 1 | -j 2 | -j 2 / -j 1 | Limit | |\n|---|---:|---:|---:|---:|---:|---:|---|\n'
ratio=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.3f", b / a }')
met=$(awk -v r="$ratio" 'BEGIN { print (r <= 0.6) ? 1 : 0 }')
printf '| sxf2mif -r, %s | %d | %d MB | %.2f s | %.2f s | %.3f | 0.6 | %s |\n' "$(basename -a "${sheets[@]}" | tr '\n' ' ' | sed 's/ $//')" \
  "$COPIES" $((bytes / 1048576)) "$t1" "$t2" "$ratio" "$([ "$met" = 1 ] && echo met || echo "not met")"
[ $bad = 0 ] && echo "Every output equals the single-file run's." || { echo "Outputs differ." >&2; exit 1; }
