#!/usr/bin/env bash
# The map preview on a big sheet: the SXF of bench/run.sh (the shared sheet's
# records repeated to SXF_MB megabytes) opened in the preview on its own
# (sxfmif-gui --bench-preview, on the offscreen platform). Prints the time to
# the first drawing and to the end of the reading and drawing, and the
# process's memory with the empty preview shown, at its peak and after the
# preview closed. RUNS separate processes, one line set each.
#
#   bench/preview.sh          SXF_MB (default 100), RUNS (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
SXF_MB=${SXF_MB:-100}
RUNS=${RUNS:-3}
out=$root/bench/out
mkdir -p "$out"

echo "Building the release with the window..." >&2
cmake -S . -B build-release-gui -G Ninja -DCMAKE_BUILD_TYPE=Release -DSXFMIF_BUILD_TESTS=OFF >/dev/null
cmake --build build-release-gui --target sxfmif-gui >/dev/null

sxf=$out/preview-$SXF_MB.sxf
if [ ! -s "$sxf" ]; then
  echo "Making $(basename "$sxf")..." >&2
  python3 "$root/bench/make_inputs.py" sxf "$root/tests/data/K37007.SXF" "$sxf" "$SXF_MB"
fi
for ((i = 1; i <= RUNS; i++)); do
  echo "run $i:"
  QT_QPA_PLATFORM=offscreen "$root/build-release-gui/gui/sxfmif-gui" --bench-preview "$sxf" 2>/dev/null
done
