#!/usr/bin/env bash
# The window against the command line on MIF/MID to SXF: the 1-million-point
# plane pair of bench/run.sh converted through the window's start button
# (sxfmif-gui --bench-mif2sxf, on the offscreen platform) and through the bare
# conversion the command line runs, alternating, in one process.
#
#   bench/window.sh          RUNS (best of, default 7), MIF_POINTS (default 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
RUNS=${RUNS:-7}
MIF_POINTS=${MIF_POINTS:-1000000}
out=$root/bench/out
mkdir -p "$out"

echo "Building the release with the window..." >&2
cmake -S . -B build-release-gui -G Ninja -DCMAKE_BUILD_TYPE=Release -DSXFMIF_BUILD_TESTS=OFF >/dev/null
cmake --build build-release-gui --target sxfmif-gui >/dev/null

mif=$out/plane-window.mif
if [ ! -s "$mif" ]; then
  echo "Making $(basename "$mif")..." >&2
  python3 "$root/bench/make_inputs.py" mif "$mif" "$MIF_POINTS" plane
fi
work=$(mktemp -d "$out/window.XXXXXX")
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$root/build-release-gui/gui/sxfmif-gui" --bench-mif2sxf "$mif" "$work/out.sxf" "$RUNS"
