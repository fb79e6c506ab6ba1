#!/usr/bin/env bash
# The emulator of the Windows build (cmake/mingw-w64-x86_64.cmake): runs a
# program under wine, in the wine prefix its test was given
# (scripts/wine-prefix.sh).
. "$(dirname "$0")/wine-prefix.sh"
exec wine "$@"
