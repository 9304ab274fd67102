#!/usr/bin/env bash
# Builds a release and runs sxfmif with the given arguments; with none, opens
# the desktop window (or prints the usage where the window is not built).
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSXFMIF_BUILD_TESTS=OFF >/dev/null
cmake --build build-release >/dev/null
if [ $# -eq 0 ]; then
  if [ -x build-release/gui/sxfmif-gui ]; then
    exec build-release/gui/sxfmif-gui
  fi
  exec build-release/cli/sxfmif --help
fi
exec build-release/cli/sxfmif "$@"
