#!/usr/bin/env bash
# Fuzzes one target for real with libFuzzer:
#
#   scripts/fuzz.sh TARGET [SECONDS]
#
# TARGET is one of fuzz/fuzz_*.cpp without "fuzz_" (utf8, value_syntax, regex,
# path, readline, file_types, fnam, host_sql, host_calc); SECONDS defaults to
# 60. It installs what is missing, builds the clang tree build-fuzz (ZQV_FUZZ:
# libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) as needed and fuzzes
# from the target's seed corpus with its dictionary. New inputs go to
# build-fuzz/corpus/TARGET, a crash to build-fuzz/crashes/TARGET/; nothing is
# written into the tree. docs/fuzzing.md says how to keep a fault as a corpus file.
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
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZQV_FUZZ=ON -DZQV_TESTS=OFF -DZQV_BENCH=OFF
cmake --build build-fuzz --target "fuzz_$target"

corpus="build-fuzz/corpus/$target"
crashes="build-fuzz/crashes/$target"
mkdir -p "$corpus" "$crashes"
options=(-max_total_time="$seconds" -artifact_prefix="$crashes/" -print_final_stats=1)
[ -f "fuzz/dict/$target.dict" ] && options+=(-dict="fuzz/dict/$target.dict")
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "build-fuzz/fuzz/fuzz_$target" "${options[@]}" "$corpus" "fuzz/corpus/$target"
