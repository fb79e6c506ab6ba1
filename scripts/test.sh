#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build
# (all labels), then the AddressSanitizer + UndefinedBehaviorSanitizer build
# (the unit tests).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
scripts/deps.sh
jobs="$(nproc)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" -LE gui
# grep -c reads the whole listing: with grep -q, ctest would end on a broken pipe,
# which pipefail counts as a failure, and the GUI tests would be skipped.
if [ "$(ctest --test-dir build -N -L gui | grep -c 'Test *#')" -gt 0 ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -L gui
fi

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQV_SANITIZE=ON -DZQV_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit
echo "All tests passed."
