#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-in and the emulated
# host, and shows the plug-in auditing the solution "Sample" in the host:
# every step with its answer, then the audit log and the access log.
#
# Everything the run writes (home folder, preferences, the database file, the
# plug-in's copy and its files) stays in a new folder under build/demo/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target zqvhost zqvhost_plugin

build/host/zqvhost demo --dir build/demo
