#!/bin/sh
# Runs a GUI test binary on an X server of its own: the tests press and click
# through the server at a widget's place on the screen, and another binary's
# window mapped over theirs (ctest runs binaries side by side) would take the
# click. Xvfb picks a free display number itself (-displayfd) and says it when
# it is ready to take connections.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/bramet-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
tries=0
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 400 ]; then
    echo "run_with_display: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    kill "$server" 2>/dev/null
    rm -rf "$dir"
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
