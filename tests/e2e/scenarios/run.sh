#!/usr/bin/env bash
# Runs the scenarios of the shipped plug-in through zqvhost, each in a new
# folder under TMPDIR with its own copy of the module (the plug-in keeps
# files beside itself), in the time zone UTC.
#   run.sh ZQVHOST MODULE play SCRIPT        the script with the plug-in
#   run.sh ZQVHOST MODULE bare SCRIPT        the script without a plug-in
#   run.sh ZQVHOST MODULE then FIRST SECOND  FIRST without a plug-in, then
#                                            SECOND with it on the same folder
#   run.sh ZQVHOST MODULE stop FIRST SECOND  FIRST must fail (exit 1), then
#                                            SECOND runs on its folder
#   run.sh ZQVHOST MODULE demo EXPECTED      zqvhost demo (its default
#                                            plug-in) prints EXPECTED
#   run.sh ZQVHOST MODULE crash FIRST SECOND FIRST is killed (-9) at its
#                                            .pause; SECOND runs on its folder
set -euo pipefail
host="$1" module="$2" mode="$3"
shift 3
export TZ=UTC
work="$(mktemp -d "${TMPDIR:-/tmp}/zqv-e2e-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/plugin" "$work/run"
cp "$module" "$work/plugin/"
copy="$work/plugin/$(basename "$module")"

case "$mode" in
  play) "$host" scenario "$1" --plugin "$copy" --dir "$work/run" ;;
  bare) "$host" scenario "$1" --dir "$work/run" ;;
  then)
    "$host" scenario "$1" --dir "$work/run"
    "$host" scenario "$2" --plugin "$copy" --dir "$work/run"
    ;;
  stop)
    code=0
    "$host" scenario "$1" --plugin "$copy" --dir "$work/run" || code=$?
    if [ "$code" -ne 1 ]; then
      echo "run.sh: the first script ended with $code, not 1" >&2
      exit 1
    fi
    "$host" scenario "$2" --plugin "$copy" --dir "$work/run"
    ;;
  demo)
    "$host" demo --dir "$work/run" >"$work/demo.out"
    diff -u "$1" "$work/demo.out"
    ;;
  crash)
    mkfifo "$work/in"
    "$host" scenario "$1" --plugin "$copy" --dir "$work/run" <"$work/in" >"$work/first.out" 2>&1 &
    pid=$!
    exec 3>"$work/in"
    for _ in $(seq 600); do
      grep -qx 'Paused\.' "$work/first.out" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if ! grep -qx 'Paused\.' "$work/first.out"; then
      cat "$work/first.out"
      echo "run.sh: the first script did not reach its .pause" >&2
      exit 1
    fi
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    exec 3>&-
    "$host" scenario "$2" --plugin "$copy" --dir "$work/run"
    ;;
  *)
    echo "run.sh: unknown mode \"$mode\"" >&2
    exit 2
    ;;
esac
