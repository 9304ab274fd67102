#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a bounded time
# under ASan and UBSan, with 256 MB of memory at most. The time per harness
# comes from the environment: FUZZ_SECONDS, 60 by default (what the test
# script and CI use); the longer run is
#   FUZZ_SECONDS=1500 fuzz/run.sh
# (25 minutes per harness; FUZZ_ONLY=rsc_reader runs one of them). Saved
# crash cases in fuzz/regressions/NAME are replayed first. The corpus of a
# harness NAME_fuzz is fuzz/corpus/NAME (plus the files fuzz/NAME.seeds
# lists), its dictionary fuzz/NAME.dict, further flags fuzz/NAME.options.
# The classifier and SXF harnesses run in fork mode: their seeds are a real
# classifier of 450 KB and real sheets of 1 to 3 MB, and a corpus of
# hundreds of such inputs held in one process would pass the 256 MB on its
# own; each forked job holds a small share of the corpus, and an
# out-of-memory, a timeout or a crash in a job still stops the run. The SXF
# harness takes inputs as long as the largest bundled sheet (-max_len).
# Scratch folders of harness processes that were killed are removed by the
# next harness process that starts.
# New corpus entries stay in build-fuzz/corpus/NAME; crash cases are saved as
# build-fuzz/NAME-crash-* (keep them in fuzz/regressions/NAME once fixed).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
limits=(-rss_limit_mb=256 -malloc_limit_mb=256 -timeout=10)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DSXFMIF_FUZZ=ON -DSXFMIF_BUILD_GUI=OFF -DSXFMIF_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz
# A small quarantine of freed memory: the default (256 MB) alone would pass
# the 256 MB limit that the harnesses are held to.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for bin in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$bin" _fuzz)
  # FUZZ_ONLY="NAME ...": only these harnesses
  if [ -n "${FUZZ_ONLY:-}" ] && [[ " $FUZZ_ONLY " != *" $name "* ]]; then continue; fi
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  cp -r "fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  # fuzz/NAME.seeds lists files of the repository that seed the corpus too;
  # a MIF file goes in as the MIF harness takes a pair: its text, the
  # separator line and the text of its MID file.
  if [ -f "fuzz/$name.seeds" ]; then
    while IFS= read -r seed; do
      [ -n "$seed" ] || continue
      case "$seed" in
      *.mif | *.MIF)
        mid=$(ls "${seed%.*}".[mM][iI][dD] 2>/dev/null | head -n 1)
        { cat "$seed"; printf '\n--MID--\n'; [ -n "$mid" ] && cat "$mid"; } >"$work/seed-$(basename "$seed")"
        ;;
      *) cp "$seed" "$work/" ;;
      esac
    done <"fuzz/$name.seeds"
  fi
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  # fuzz/NAME.options: further flags for this harness (one line)
  extra=()
  [ -f "fuzz/$name.options" ] && read -r -a extra <"fuzz/$name.options"
  if [ -d "fuzz/regressions/$name" ] && [ -n "$(ls -A "fuzz/regressions/$name")" ]; then
    echo "== $name: replaying saved cases"
    if ! "$bin" "${limits[@]}" fuzz/regressions/"$name"/* >"build-fuzz/$name-replay.log" 2>&1; then
      cat "build-fuzz/$name-replay.log"
      status=1
    fi
  fi
  echo "== $name: fuzzing for ${seconds}s"
  if "$bin" "$work" "${dict[@]}" "${extra[@]}" -max_total_time="$seconds" "${limits[@]}" \
      -artifact_prefix="build-fuzz/$name-" -print_final_stats=1 >"build-fuzz/$name.log" 2>&1; then
    tail -n 12 "build-fuzz/$name.log"
  else
    cat "build-fuzz/$name.log" | grep -v '^#[0-9]' | tail -n 120
    status=1
  fi
done
exit $status
