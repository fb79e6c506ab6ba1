#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build
# (all labels), then the AddressSanitizer + UndefinedBehaviorSanitizer build
# (the unit and end-to-end tests, the fuzz corpora), then the Windows build
# (made beside them) under wine (label wine).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
scripts/deps.sh
jobs="$(nproc)"
# Where the time goes: each stage's end, in seconds since the start.
stage() { echo "test.sh: $1 done after ${SECONDS} s"; }
# The builds carry line tables only (-g1): all that the sanitizers' reports
# and a backtrace need, at two thirds of the compile time of full debug data.
lines_rel="-O2 -g1 -DNDEBUG"

# The Windows build runs beside the Linux stages, at the lowest priority: it
# takes the processors that the Linux tests leave idle (they wait on displays,
# disks and child processes more than they compute) and little from the Linux
# builds. It first fills the cache of the libraries it compiles from Debian's
# sources (scripts/win-deps.sh: on a machine without it, minutes of downloads
# and unpacking). In a process group of its own, so that it is stopped when
# this script ends early.
mkdir -p build-win
setsid nice -n 19 bash -c '
  set -euo pipefail
  scripts/win-deps.sh
  cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQV_BENCH=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$2" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$2"
  cmake --build build-win -j "$1"
' windows-build "$jobs" "$lines_rel" > build-win/build.log 2>&1 &
win_build=$!
trap 'kill -- -$win_build 2>/dev/null || true' EXIT

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$lines_rel" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$lines_rel"
cmake --build build -j "$jobs"
stage "the normal build"
ctest --test-dir build --output-on-failure -j "$jobs" -LE gui
stage "its tests"
# grep -c reads the whole listing: with grep -q, ctest would end on a broken pipe,
# which pipefail counts as a failure, and the GUI tests would be skipped.
if [ "$(ctest --test-dir build -N -L gui | grep -c 'Test *#')" -gt 0 ]; then
  scripts/gui-ctest.sh build
fi
stage "its GUI tests"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQV_SANITIZE=ON -DZQV_BENCH=OFF \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
# Only the programs of the labels this build runs (tests_<label>, see
# cmake/ZqvFolders.cmake), the scenarios through the emulated host with their
# modules included; the GUI tests run in the normal build.
cmake --build build-asan -j "$jobs" --target tests_unit tests_fuzz tests_e2e
stage "the sanitizer build"
# The unit tests, and the fuzz targets' corpora replayed once (fuzz/). Each
# test runs once here, in a process of its own: the one-process runs of
# whole programs (<program>.whole), which look for what a test leaves behind
# for the next, run in the normal build.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'unit|fuzz' -E '[.]whole([.][0-9]+)?$'
stage "its unit and fuzz tests"
# The end-to-end tests too: the audit functions, the mover and the module's
# life cycle in the emulated host. Leaks are not looked for there: GTK and the
# test programs keep what they allocate for the process's life.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L e2e -E '[.]whole([.][0-9]+)?$'
stage "its end-to-end tests"

# The Windows build: cross-compiled with mingw-w64 (started above), its tests
# (label wine) run under wine on an X display.
if ! wait "$win_build"; then
  cat build-win/build.log >&2
  exit 1
fi
cat build-win/build.log
stage "the Windows build (beside the Linux stages)"
xvfb-run -a -s "-screen 0 1280x1024x24" scripts/wine-ctest.sh build-win
stage "its tests under wine"

echo "All tests passed."
