#!/usr/bin/env bash
# Runs the tests of the Windows build (label wine) under wine:
#   scripts/wine-ctest.sh [build folder, default build-win] [more ctest arguments]
# Run it on an X display (the test command starts it under xvfb-run): the wine
# server started here serves every test, and windows need the display it saw.
#
# - A fresh wine prefix and HOME inside the build folder (wine links Desktop and
#   Documents to $HOME), so nothing outside the tree is touched. The prefix's
#   Z: drive is the machine's root: the tests write only in their temporary
#   folders.
# - No debug output, no .NET or HTML engine, UTC.
# - A second drive D: (see below).
# - Besides that prefix, one per user the end-to-end tests may play at once.
# - Every prefix's server is started before ctest and stopped on every exit.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-win}"
[ $# -gt 0 ] && shift
build="$(cd "$build" && pwd)"

export WINEPREFIX="$build/wine/prefix"
export HOME="$build/wine/home"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export TZ=UTC
rm -rf "$build/wine"
mkdir -p "$HOME"

# The end-to-end tests change settings of the Windows user (its local
# application-data folder and desktop): each runs alone in one of these
# prefixes, held as a ctest resource (scripts/wine-prefix.sh), so that several
# run at once.
export ZQV_WINE_PREFIXES="$build/wine/users"
user_prefixes=6
prefixes=("$WINEPREFIX")
for ((i = 0; i < user_prefixes; ++i)); do prefixes+=("$ZQV_WINE_PREFIXES/$i"); done
. "$top/scripts/ctest-resources.sh"
spec="$build/wine/resources.json"
write_resources "$spec" winprefix $(seq 0 $((user_prefixes - 1)))

# A second drive, D:, for copying and moving across drives: a folder on
# another file system where there is one (/dev/shm), so that a move there is
# no rename. Tests find its letter in ZQV_TEST_SECOND_DRIVE.
second="$(mktemp -d /dev/shm/zqv-wine-d.XXXXXX 2>/dev/null || true)"
[ -n "$second" ] || { second="$build/wine/drive_d"; mkdir -p "$second"; }

stop_servers() {
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX="$prefix" wineserver -k </dev/null >/dev/null 2>&1 || true
  done
  rm -rf "$second"
}
trap stop_servers EXIT

# The first prefix is made (its D: drive; no window manager: none runs on the
# test display, windows stay unmanaged, so that hiding one does not wait two
# seconds for a manager that never answers) and its server waited for, so
# that its registry is on disk; the others are copies of it. Then every
# prefix's server and services are started before ctest, with every stdio
# stream on /dev/null: a server or service started by the first test would
# inherit ctest's pipe and hold it open for ever.
mkdir -p "$WINEPREFIX"
wine cmd /c exit </dev/null >/dev/null 2>&1
ln -sfn "$second" "$WINEPREFIX/dosdevices/d:"
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1
mkdir -p "$ZQV_WINE_PREFIXES"
for prefix in "${prefixes[@]:1}"; do cp -a "$WINEPREFIX" "$prefix"; done
started=()
for prefix in "${prefixes[@]}"; do
  (
    export WINEPREFIX="$prefix"
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
  ) &
  started+=($!)
done
for pid in "${started[@]}"; do wait "$pid"; done
export ZQV_TEST_SECOND_DRIVE=D

# A test that hangs (a crash caught by a debugger that waits) fails after two
# minutes instead of ctest's default 25. Under load wine now and then fails to
# start a test process at all (it ends at once, printing nothing); such a test
# is run again, up to three times in all. A test that passed only when run
# again is named at the end of the output: a fault that shows now and then
# must not hide behind the retries.
log="$build/wine/ctest.log"
status=0
ctest --test-dir "$build" -L wine --output-on-failure --timeout 120 --repeat until-pass:3 -j "$(nproc)" \
  --resource-spec-file "$spec" "$@" 2>&1 | tee "$log" || status=$?
# ctest prints a line for every attempt of a test ("Test #N: NAME ...
# Passed", or "***Failed", "***Exception", "***Timeout", "Not Run").
retried="$(awk '/Test +#[0-9]+: / {
    name = ""
    for (i = 1; i < NF; ++i) if ($i ~ /^#[0-9]+:$/) { name = $(i + 1); break }
    if (name == "") next
    if ($0 ~ /\*\*\*|Not Run/) failed[name] = 1; else if ($0 ~ / Passed /) passed[name] = 1
  }
  END { for (name in failed) if (name in passed) print "  " name }' "$log" | sort)"
if [ -n "$retried" ]; then
  echo
  echo "Passed only when run again (an attempt failed first):"
  echo "$retried"
fi
exit "$status"
