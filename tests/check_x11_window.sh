#!/bin/bash
# Starts the real demo in a real X window (under Xvfb) for a few seconds:
# it must open its window with its caption, show the opening logo, keep
# running, and end with status 0 on SIGTERM. Leaves the screenshot for
# anyone who wants to look.
set -uo pipefail

data_dir="${KIVUREL_DATA_DIR:?}"
binary="${KIVUREL_BINARY:?}"
shot="${KIVUREL_SCREENSHOT:-$(dirname "$binary")/x11-window.xwd}"

run_in_x() {
  cd "$data_dir" || exit 2
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$binary" > "$TMPDIR_X/out" 2>&1 &
  local pid=$!
  sleep 9  # the opening logo rests on screen from about 7 s to 13 s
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
  local brightest
  brightest=$(ffmpeg -hide_banner -nostdin -i "$shot" -vf signalstats,metadata=print -f null - 2>&1 |
              sed -n 's/.*lavfi.signalstats.YMAX=\([0-9]*\).*/\1/p' | head -1)
  if [ "${brightest:-0}" -lt 100 ]; then
    echo "the window showed no picture (brightest luma ${brightest:-none})"; exit 1
  fi
  echo "the demo ran in a real X window, showed its logo and ended with status 0"
}

if [ "${1:-}" = "--inside-x" ]; then
  run_in_x
  exit $?
fi
export TMPDIR_X="$(mktemp -d)"
xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --inside-x
status=$?
rm -rf "$TMPDIR_X"
exit $status
