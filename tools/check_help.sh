#!/bin/sh
# Runs each given tool with --help in an empty folder: it must end with status 0,
# print its usage on the standard output and leave the folder empty.
failed=0
for tool in "$@"; do
  dir=$(mktemp -d)
  case "$tool" in
    *.py) set -- python3 "$tool" ;;
    *) set -- "$tool" ;;
  esac
  (cd "$dir" && "$@" --help >"$dir.out" 2>"$dir.err" </dev/null)
  status=$?
  name=$(basename "$tool")
  if [ "$status" -ne 0 ]; then
    echo "$name --help: exit status $status"; cat "$dir.err"; failed=1
  elif ! grep -qi '^ *usage:' "$dir.out"; then
    echo "$name --help: no usage on the standard output"; cat "$dir.out" "$dir.err"; failed=1
  elif [ -n "$(ls -A "$dir")" ]; then
    echo "$name --help: wrote $(ls -A "$dir")"; failed=1
  fi
  rm -rf "$dir" "$dir.out" "$dir.err"
done
exit $failed
