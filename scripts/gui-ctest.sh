#!/usr/bin/env bash
# Runs the GUI tests (label gui) of a build, side by side, each on an X
# display of its own:
#   scripts/gui-ctest.sh [build folder, default build] [more ctest arguments]
# Every such test holds one "display" resource (ctest's resource groups); the
# displays are Xvfb servers started here, one per processor, and stopped on
# every exit. The test main points DISPLAY at the one a test holds.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
[ $# -gt 0 ] && shift
build="$(cd "$build" && pwd)"

count="$(nproc)"
work="$(mktemp -d)"
servers=()
stop_displays() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop_displays EXIT

# Xvfb picks a free display number and writes it; one after another, so that
# no two can take the same.
. "$top/scripts/ctest-resources.sh"
numbers=()
for ((i = 0; i < count; ++i)); do
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display.$i" </dev/null >/dev/null 2>&1 &
  servers+=($!)
  for ((tries = 0; tries < 100; ++tries)); do
    [ -s "$work/display.$i" ] && break
    sleep 0.05
  done
  [ -s "$work/display.$i" ] || { echo "gui-ctest.sh: Xvfb did not start" >&2; exit 1; }
  numbers+=("$(head -n1 "$work/display.$i")")
done
spec="$work/resources.json"
write_resources "$spec" display "${numbers[@]}"

ctest --test-dir "$build" -L gui --output-on-failure -j "$count" --resource-spec-file "$spec" "$@"
