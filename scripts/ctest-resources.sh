# Sourced by the scripts that run tests side by side, each holding a ctest
# resource (scripts/gui-ctest.sh, scripts/wine-ctest.sh).

# write_resources FILE NAME ID...: ctest's resource file, one resource NAME
# with one slot for each ID.
write_resources() {
  local file="$1" name="$2" separator="" id
  shift 2
  {
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"%s": [' "$name"
    for id in "$@"; do
      printf '%s{"id": "%s", "slots": 1}' "$separator" "$id"
      separator=", "
    done
    printf ']}]}\n'
  } >"$file"
}
