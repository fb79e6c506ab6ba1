# Sourced by the scripts that run Windows programs under wine for ctest: a
# test that holds a "winprefix" resource (tests/e2e: they change settings of
# the Windows user, such as the local application-data folder, so two of them
# must not share a user; the tests of windows: they need a display of their
# own) runs in the wine prefix of that resource's id, one of those
# scripts/wine-ctest.sh made under $ZQV_WINE_PREFIXES, on that prefix's X
# display (ZQV_WINE_DISPLAY_<id>). Any other test runs in the prefix
# WINEPREFIX names, on the display DISPLAY names.
if [ -n "${CTEST_RESOURCE_GROUP_0_WINPREFIX:-}" ] && [ -n "${ZQV_WINE_PREFIXES:-}" ]; then
  zqv_prefix_id="${CTEST_RESOURCE_GROUP_0_WINPREFIX#id:}"
  zqv_prefix_id="${zqv_prefix_id%%,*}"
  export WINEPREFIX="$ZQV_WINE_PREFIXES/$zqv_prefix_id"
  zqv_display="ZQV_WINE_DISPLAY_$zqv_prefix_id"
  [ -n "${!zqv_display:-}" ] && export DISPLAY="${!zqv_display}"
  unset zqv_prefix_id zqv_display
fi
