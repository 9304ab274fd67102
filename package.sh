#!/usr/bin/env bash
# Builds a release with the window and makes the Debian package of it
# (build-package/sxfmif_VERSION_ARCH.deb); prints the package's path.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DSXFMIF_BUILD_TESTS=OFF >/dev/null
cmake --build build-package -j "$(nproc)" >/dev/null
(cd build-package && cpack -G DEB >/dev/null)
ls -t build-package/sxfmif_*.deb | head -n 1
