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
#   run.sh ZQVHOST MODULE doc PAGE           the walk-through of PAGE (the
#                                            lines between "```scenario" and
#                                            "```") with the plug-in
# With --wine first, ZQVHOST is the Windows program, run through wine with
# Windows paths, and its output is compared without the CR of its line ends.
set -euo pipefail
wine=()
if [ "${1:-}" = "--wine" ]; then
  # Without a display, as the Linux runs: no user is at the screen to close
  # the plug-in's message dialogs, which then do not show.
  wine=(env -u DISPLAY wine)
  shift
fi
host="$1" module="$2" mode="$3"
shift 3
export TZ=UTC
work="$(mktemp -d "${TMPDIR:-/tmp}/zqv-e2e-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/plugin" "$work/run"
cp "$module" "$work/plugin/"
copy="$work/plugin/$(basename "$module")"

# A path as the program takes it.
path() {
  if [ ${#wine[@]} -eq 0 ]; then
    printf '%s\n' "$1"
    return
  fi
  # Under load wine now and then fails to start at all: try again.
  local converted=""
  for _ in 1 2 3; do
    converted="$(winepath -w "$1" 2>/dev/null || true)"
    [ -n "$converted" ] && break
  done
  if [ -z "$converted" ]; then
    echo "run.sh: winepath gave no Windows path for $1" >&2
    exit 1
  fi
  printf '%s\n' "$converted"
}
# zqvhost ARGS..., its output without CR.
zqvhost() {
  "${wine[@]}" "$host" "$@" | tr -d '\r'
  return "${PIPESTATUS[0]}"
}
copy="$(path "$copy")"
run="$(path "$work/run")"
# On Windows the plug-in keeps its files in the user's local application-data
# folder, not in the run's folder: each run starts without them.
if [ ${#wine[@]} -gt 0 ]; then
  appdata="$("${wine[@]}" cmd /c echo %LOCALAPPDATA% </dev/null 2>/dev/null | tr -d '\r')"
  appdata="$(winepath -u "$appdata" 2>/dev/null || true)"
  case "$appdata" in
    /*/AppData/Local | /*/"Local Settings/Application Data") rm -rf "$appdata/ZQV" ;;
    *) echo "run.sh: no local application-data folder under wine" >&2; exit 1 ;;
  esac
fi

case "$mode" in
  play) zqvhost scenario "$(path "$1")" --plugin "$copy" --dir "$run" ;;
  bare) zqvhost scenario "$(path "$1")" --dir "$run" ;;
  then)
    zqvhost scenario "$(path "$1")" --dir "$run"
    zqvhost scenario "$(path "$2")" --plugin "$copy" --dir "$run"
    ;;
  stop)
    code=0
    zqvhost scenario "$(path "$1")" --plugin "$copy" --dir "$run" || code=$?
    if [ "$code" -ne 1 ]; then
      echo "run.sh: the first script ended with $code, not 1" >&2
      exit 1
    fi
    zqvhost scenario "$(path "$2")" --plugin "$copy" --dir "$run"
    ;;
  demo)
    zqvhost demo --dir "$run" >"$work/demo.out"
    diff -u "$1" "$work/demo.out"
    ;;
  doc)
    sed -n '/^```scenario$/,/^```$/{/^```/d;p}' "$1" >"$work/walk-through.scenario"
    if [ ! -s "$work/walk-through.scenario" ]; then
      echo "run.sh: $1 holds no scenario" >&2
      exit 1
    fi
    zqvhost scenario "$(path "$work/walk-through.scenario")" --plugin "$copy" --dir "$run"
    ;;
  crash)
    mkfifo "$work/in"
    "${wine[@]}" "$host" scenario "$(path "$1")" --plugin "$copy" --dir "$run" <"$work/in" >"$work/first.out" 2>&1 &
    pid=$!
    exec 3>"$work/in"
    for _ in $(seq 600); do
      tr -d '\r' <"$work/first.out" | grep -qx 'Paused\.' && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if ! tr -d '\r' <"$work/first.out" | grep -qx 'Paused\.'; then
      cat "$work/first.out"
      echo "run.sh: the first script did not reach its .pause" >&2
      exit 1
    fi
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    exec 3>&-
    zqvhost scenario "$(path "$2")" --plugin "$copy" --dir "$run"
    ;;
  *)
    echo "run.sh: unknown mode \"$mode\"" >&2
    exit 2
    ;;
esac
