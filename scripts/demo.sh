#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-in and the emulated
# host, and runs the plug-in in the host. First the host loads the module,
# shows its identification strings, lists its functions and calls the two
# version functions; then it opens a fresh one-table database file with the
# plug-in loaded and evaluates two calculations that set the debug level and
# read it back.
#
# Everything the run writes (home folder, preferences, logs, the database
# file, the module's copy) stays under build/demo/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target zqvhost zqv_audit

demo="$top/build/demo"
rm -rf "$demo"
mkdir -p "$demo/home" "$demo/config" "$demo/data" "$demo/cache" "$demo/tmp" "$demo/plugin"
export HOME="$demo/home" XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" \
       XDG_CACHE_HOME="$demo/cache" TMPDIR="$demo/tmp"
# The plug-in keeps files beside itself (its local preferences, and its debug
# log when no other place takes it): run a copy of it.
cp build/shell/ZQV_Audit.so "$demo/plugin/"
module="$demo/plugin/ZQV_Audit.so"
host=build/host/zqvhost

echo "== The plug-in in the host"
"$host" plugin "$module" --list --call ZQVAudit_Version --call ZQVAudit_VersionAutoUpdate

echo
echo "== A new database file, with the plug-in loaded"
"$host" console "$demo/Demo.zqvdb" --create one-table --plugin "$module" <<'CALCULATIONS'
ZQVAudit_Configure( "Set" ; "DebugLevel" ; "Info" )
ZQVAudit_Configure( "Get" ; "Debug Level" )
CALCULATIONS

echo
echo "== The user's preferences file"
cat "$demo/config/ZQV/ZQV Audit/1.0/ZQV Audit Prefs"
echo
