#!/usr/bin/env bash
# Runs the scenarios of the shipped plug-in through zqvhost, each in a new
# folder under TMPDIR with its own copy of the module (the plug-in keeps
# files beside itself), in the time zone UTC.
#   run.sh ZQVHOST MODULE play SCRIPT [OPTION...]
#                                            the script with the plug-in, and
#                                            zqvhost's options given
#   run.sh ZQVHOST MODULE bare SCRIPT        the script without a plug-in
#   run.sh ZQVHOST MODULE then FIRST SECOND  FIRST without a plug-in, then
#                                            SECOND with it on the same folder
#   run.sh ZQVHOST MODULE stop FIRST SECOND  FIRST must fail (exit 1), then
#                                            SECOND runs on its folder
#   run.sh ZQVHOST MODULE demo EXPECTED      zqvhost demo (its default
#                                            plug-in) prints EXPECTED
#   run.sh ZQVHOST MODULE crash FIRST SECOND FIRST is killed (-9) at its
#                                            .pause; SECOND runs on its folder
#   run.sh ZQVHOST MODULE power-cut FIRST SECOND THIRD
#                                            FIRST is killed at its .pause and
#                                            its file written out; SECOND is
#                                            killed at its .pause with its file
#                                            as a power cut leaves it (without
#                                            its write-ahead log); THIRD runs
#                                            twice on the folder
#   run.sh ZQVHOST MODULE doc PAGE           the walk-through of PAGE (the
#                                            lines between "```scenario" and
#                                            "```") with the plug-in, then
#                                            PAGE's command lines (below)
#   run.sh ZQVHOST MODULE doc-before-8.5 PAGE
#                                            the walk-through alone on a host
#                                            of version 8.0, where a comment
#                                            line "# before 8.5: TEXT" just
#                                            before an .expect block stands
#                                            for that block's lines
# The command lines of a page are the lines of its code blocks (indented, or
# fenced but for "scenario" and "text" blocks) that run build/host/zqvhost,
# alone or after `printf '...' |`, which types the console's input. Each runs
# in a new folder of its own that holds the page's walk-through as
# mine.scenario, with build/host/zqvhost and build/host/ZQV_Audit.so standing
# for ZQVHOST and the copy of MODULE, no input but the printf's, and no
# display; HOME, the XDG folders and TMPDIR point into that folder. They run
# on Linux only: they name the Linux build's files.
# A line must exit 0, or with N when it ends in "# exits with N". A code
# line that runs a bare `zqvhost` is refused: it would not be run.
# With --wine first, ZQVHOST is the Windows program, run through wine with
# Windows paths, and its output is compared without the CR of its line ends.
set -euo pipefail
wine=()
if [ "${1:-}" = "--wine" ]; then
  # Without a display, as the Linux runs: no user is at the screen to close
  # the plug-in's message dialogs, which then do not show.
  wine=(env -u DISPLAY wine)
  shift
  . "$(dirname "$0")/../../../scripts/wine-prefix.sh"
fi
host="$1" module="$2" mode="$3"
shift 3
# The command lines of a page run in folders of their own.
case "$host" in /*) ;; *) host="$PWD/$host" ;; esac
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

# The command lines of a page, one a line (see above).
command_lines() {
  awk '
    /^[ \t]*```/ {
      if (fence) { fence = 0; skip = 0 } else { fence = 1; skip = ($0 ~ /```(scenario|text)[ \t]*$/) }
      next
    }
    {
      code = (fence && !skip) || (!fence && $0 ~ /^    /)
      if (!code) next
      line = $0
      sub(/^[ \t]+/, "", line)
      if (line ~ /^zqvhost /) { print "BARE " line; next }
      if (line ~ /^build\/host\/zqvhost / || line ~ /^printf .*\| *build\/host\/zqvhost /) print line
    }' "$1"
}

# Plays SCRIPT until its .pause (its output in NAME.out), runs the command
# given (if any) while it waits there, and kills it (-9).
killed_at_pause() {
  local script="$1" name="$2" before="${3:-}" pid
  rm -f "$work/in"
  mkfifo "$work/in"
  "${wine[@]}" "$host" scenario "$(path "$script")" --plugin "$copy" --dir "$run" <"$work/in" >"$work/$name.out" 2>&1 &
  pid=$!
  exec 3>"$work/in"
  for _ in $(seq 600); do
    tr -d '\r' <"$work/$name.out" | grep -qx 'Paused\.' && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if ! tr -d '\r' <"$work/$name.out" | grep -qx 'Paused\.'; then
    cat "$work/$name.out"
    echo "run.sh: the $name script did not reach its .pause" >&2
    exit 1
  fi
  if [ -n "$before" ]; then eval "$before"; fi
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  exec 3>&-
}

# Runs PAGE's command lines; fails at the first that ends otherwise than its
# line says.
doc_commands() {
  local line n=0 expected command folder code
  while IFS= read -r line; do
    n=$((n + 1))
    case "$line" in
      BARE\ *)
        echo "run.sh: $1: write build/host/zqvhost, so that the test runs it: ${line#BARE }" >&2
        return 1
        ;;
    esac
    expected=0
    command="$line"
    if [[ "$command" =~ ^(.*[^[:space:]])[[:space:]]+\#\ exits\ with\ ([0-9]+)$ ]]; then
      command="${BASH_REMATCH[1]}"
      expected="${BASH_REMATCH[2]}"
    fi
    # Only the program's own words and one printf before it: nothing that
    # the shell would run besides.
    if [[ "$command" == *[\;\&\<\>\$\`\#]* ]] ||
       { [[ "$command" == *\|* ]] && ! [[ "$command" =~ ^printf\ \'[^\']*\'\ \|\ build/host/zqvhost\ [^\|]*$ ]]; }; then
      echo "run.sh: $1: a command line the test does not run: $line" >&2
      return 1
    fi
    command="${command//build\/host\/ZQV_Audit.so/\"\$copy\"}"
    command="${command//build\/host\/zqvhost /doc_zqvhost }"
    folder="$work/command-$n"
    mkdir -p "$folder/home" "$folder/tmp"
    cp "$work/walk-through.scenario" "$folder/mine.scenario"
    code=0
    (
      cd "$folder"
      export HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" XDG_DATA_HOME="$folder/home/.local/share"
      export XDG_CACHE_HOME="$folder/home/.cache" TMPDIR="$folder/tmp"
      unset DISPLAY
      if [[ "$command" == printf* ]]; then eval "$command"; else eval "$command" </dev/null; fi
    ) >"$folder/out" 2>&1 || code=$?
    if [ "$code" -ne "$expected" ]; then
      cat "$folder/out"
      echo "run.sh: $1: \"$line\" ended with $code, not $expected" >&2
      return 1
    fi
    echo "ran: $line (exit $code)"
  done < <(command_lines "$1")
}
# The program of a command line.
doc_zqvhost() { "$host" "$@"; }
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
  play) zqvhost scenario "$(path "$1")" --plugin "$copy" --dir "$run" "${@:2}" ;;
  bare) zqvhost scenario "$(path "$1")" --plugin none --dir "$run" ;;
  then)
    zqvhost scenario "$(path "$1")" --plugin none --dir "$run"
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
    zqvhost scenario "$(path "$work/walk-through.scenario")" --plugin "$copy" --dir "$run" </dev/null
    # The command lines name the Linux build's files; the Windows run plays
    # the walk-through alone.
    if [ ${#wine[@]} -eq 0 ]; then doc_commands "$1"; fi
    ;;
  doc-before-8.5)
    sed -n '/^```scenario$/,/^```$/{/^```/d;p}' "$1" | awk '
      /^# before 8\.5: / { text = substr($0, 15); next }
      text != "" && /^\.expect$/ { print; print text; skip = 1; next }
      skip && /^\.end$/ { skip = 0; text = "" }
      !skip { print }' >"$work/walk-through.scenario"
    if ! grep -q '^' "$work/walk-through.scenario"; then
      echo "run.sh: $1 holds no scenario" >&2
      exit 1
    fi
    zqvhost scenario "$(path "$work/walk-through.scenario")" --plugin "$copy" --dir "$run" --profile 8.0 </dev/null
    ;;
  crash)
    killed_at_pause "$1" first
    zqvhost scenario "$(path "$2")" --plugin "$copy" --dir "$run"
    ;;
  power-cut)
    killed_at_pause "$1" first
    # The killed host's commits are written into the file (opened and closed
    # without a plug-in), as its next opening would.
    printf '.log Sample.zqvdb\n' >"$work/write-out.scenario"
    zqvhost scenario "$(path "$work/write-out.scenario")" --plugin none --dir "$run" >/dev/null
    # The power cut: the file as the disk holds it while SECOND has it open.
    killed_at_pause "$2" second "cp '$work/run/Sample.zqvdb' '$work/on-disk.zqvdb'"
    mv "$work/on-disk.zqvdb" "$work/run/Sample.zqvdb"
    rm -f "$work/run/Sample.zqvdb-wal" "$work/run/Sample.zqvdb-shm"
    zqvhost scenario "$(path "$3")" --plugin "$copy" --dir "$run"
    zqvhost scenario "$(path "$3")" --plugin "$copy" --dir "$run"
    ;;
  *)
    echo "run.sh: unknown mode \"$mode\"" >&2
    exit 2
    ;;
esac
