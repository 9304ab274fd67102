#!/usr/bin/env bash
# Builds everything and runs every test: in a normal build, under
# AddressSanitizer and UndefinedBehaviorSanitizer, the conversions on threads
# under ThreadSanitizer, the Debian package installed into a scratch root,
# sxfmif.exe and the Windows window under Wine against the Linux outputs, the
# Windows zip, and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSXFMIF_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# Every output for the bundled data, byte for byte as recorded: on a clock
# years away from the day they were recorded, late in the evening, in a time
# zone fourteen hours ahead of UTC unless the caller names one, and with a
# SOURCE_DATE_EPOCH of the caller's that the check must set aside.
SOURCE_DATE_EPOCH=0 TZ=${TZ:-Pacific/Kiritimati} FAKETIME_DONT_FAKE_MONOTONIC=1 \
  faketime '2031-07-01 23:30:00' tools/same-outputs.sh build/cli/sxfmif

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSXFMIF_SANITIZE=ON -DSXFMIF_BUILD_GUI=OFF -DSXFMIF_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Conversions running at once: in one process on threads, and batches (-j).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSXFMIF_TSAN=ON -DSXFMIF_BUILD_GUI=OFF -DSXFMIF_WERROR=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target sxfmif_thread_tests
LC_ALL=C.UTF-8 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/tests/sxfmif_thread_tests

# The Debian package, unpacked into a scratch root and run from there.
deb=$(./package.sh)
tools/check-package.sh "$deb"

# sxfmif.exe under Wine, byte for byte against the Linux build.
tools/windows-check.sh build/cli/sxfmif
# The Windows window under Wine, driven by keys: both directions against the
# Linux command line, and closing it during a run.
tools/windows-gui-check.sh build/cli/sxfmif
# The Windows zip: what it holds and what its programs import.
zip=$(./package-windows.sh)
tools/windows-package-check.sh "$zip"
# The same zip, byte for byte, made again in a time zone a day away.
cp "$zip" "$zip.first"
[ "$(TZ=Etc/GMT+12 ./package-windows.sh)" = "$zip" ]
cmp "$zip" "$zip.first" || { echo "the Windows zip depends on the day or the time zone" >&2; exit 1; }
rm "$zip.first"

# The fuzz harnesses, a bounded time each (saved crash cases replayed first).
FUZZ_SECONDS=${FUZZ_SECONDS:-60} fuzz/run.sh
