#!/bin/bash
# Starts the real demo in a real X window (under Xvfb) for a few seconds:
# it must open its window with its caption, keep running, and end with
# status 0 on SIGTERM. Leaves a screenshot for anyone who wants to look.
set -uo pipefail

data_dir="${KIVUREL_DATA_DIR:?}"
binary="${KIVUREL_BINARY:?}"
shot="${KIVUREL_SCREENSHOT:-$(dirname "$binary")/x11-window.xwd}"

run_in_x() {
  cd "$data_dir" || exit 2
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$binary" > "$TMPDIR_X/out" 2>&1 &
  local pid=$!
  sleep 6
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the demo ended early:"; cat "$TMPDIR_X/out"; exit 1
  fi
  xwininfo -root -tree > "$TMPDIR_X/windows"
  xwd -root -silent > "$shot"
  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "the demo exited with status $status:"; cat "$TMPDIR_X/out"; exit 1
  fi
  if ! grep -q "Kivurel by velmo" "$TMPDIR_X/windows"; then
    echo "no window with the demo's caption:"; cat "$TMPDIR_X/windows"; exit 1
  fi
  echo "the demo ran in a real X window and ended with status 0"
}

export TMPDIR_X="$(mktemp -d)"
export -f run_in_x
export data_dir binary shot
xvfb-run -a -s "-screen 0 1280x800x24" bash -c run_in_x
status=$?
rm -rf "$TMPDIR_X"
exit $status
