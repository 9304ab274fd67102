#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 60) under ASan and UBSan with memory limits. Saved
# crash cases in fuzz/regressions/NAME are replayed first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DSXFMIF_FUZZ=ON -DSXFMIF_BUILD_GUI=OFF -DSXFMIF_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz
status=0
for bin in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$bin" _fuzz)
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  if [ -d "fuzz/regressions/$name" ] && [ -n "$(ls -A "fuzz/regressions/$name")" ]; then
    echo "== $name: replaying saved cases"
    "$bin" -rss_limit_mb=1024 -malloc_limit_mb=512 fuzz/regressions/$name/* || status=1
  fi
  echo "== $name: fuzzing for ${seconds}s"
  "$bin" "$work" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=512 -timeout=10 \
    -artifact_prefix="build-fuzz/$name-" -print_final_stats=1 2>&1 | tail -n 15 || status=1
  rm -rf "$work"
done
exit $status
