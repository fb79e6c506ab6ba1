#!/usr/bin/env bash
# Fuzzes one target for real with libFuzzer:
#
#   scripts/fuzz.sh TARGET [SECONDS]
#
# TARGET is one of fuzz/fuzz_*.cpp without "fuzz_" (utf8, value_syntax, regex,
# path, readline, file_types, fnam, container_ref, cache_timestamp, host_sql,
# host_calc, cache_file, model_answers); SECONDS defaults to 60. It installs
# what is missing, builds the clang tree build-fuzz (ZQV_FUZZ: libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer; with the tests configured, since
# cache_file and model_answers drive the test build of the plug-in) as needed,
# only what the target needs, and fuzzes from the target's seed corpus with its
# dictionary for SECONDS. New inputs go to build-fuzz/corpus/TARGET, a crash to
# build-fuzz/crashes/TARGET/; nothing is written into the tree.
# docs/fuzzing.md says how to keep a fault as a corpus file. Several targets
# may run at once; CMAKE_BUILD_PARALLEL_LEVEL bounds the build's jobs.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

targets=$(ls fuzz/fuzz_*.cpp | sed 's|fuzz/fuzz_||; s|\.cpp$||' | tr '\n' ' ')
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -f "fuzz/fuzz_$1.cpp" ]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS]" >&2
  echo "targets: $targets" >&2
  exit 2
fi
target="$1"
seconds="${2:-60}"
case "$seconds" in
  '' | *[!0-9]*) echo "SECONDS must be a whole number" >&2; exit 2 ;;
esac

scripts/deps.sh
# One configuration and build at a time: targets started together share the tree.
mkdir -p build-fuzz
exec 9>build-fuzz/.build-lock
flock 9
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZQV_FUZZ=ON -DZQV_TESTS=ON -DZQV_BENCH=OFF
cmake --build build-fuzz --target "fuzz_$target"
flock -u 9

corpus="build-fuzz/corpus/$target"
crashes="build-fuzz/crashes/$target"
mkdir -p "$corpus" "$crashes"
options=(-max_total_time="$seconds" -artifact_prefix="$crashes/" -print_final_stats=1)
[ -f "fuzz/dict/$target.dict" ] && options+=(-dict="fuzz/dict/$target.dict")
# A hostile expression gives up in well under a second: ten is a fault.
[ "$target" = regex ] && options+=(-timeout=10)
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "build-fuzz/fuzz/fuzz_$target" "${options[@]}" "$corpus" "fuzz/corpus/$target"
