# Sourced by the scripts that run Windows programs under wine for ctest: a
# test that holds a "winprefix" resource (tests/e2e: they change settings of
# the Windows user, such as the local application-data folder, so two of them
# must not share a user) runs in the wine prefix of that resource's id, one of
# those scripts/wine-ctest.sh made under $ZQV_WINE_PREFIXES. Any other test
# runs in the prefix WINEPREFIX names.
if [ -n "${CTEST_RESOURCE_GROUP_0_WINPREFIX:-}" ] && [ -n "${ZQV_WINE_PREFIXES:-}" ]; then
  zqv_prefix_id="${CTEST_RESOURCE_GROUP_0_WINPREFIX#id:}"
  export WINEPREFIX="$ZQV_WINE_PREFIXES/${zqv_prefix_id%%,*}"
  unset zqv_prefix_id
fi
