#!/bin/bash
# The real demo in a real X window, as a desktop shows it: Xvfb with the
# openbox window manager (x11_session.sh). Its window must cover the whole
# screen, the screen must show what the capture tool shows at the same demo
# time while the opening logo rests (from about 7 s to 13 s), and the demo
# must end with status 0 on SIGTERM. The demo sets its gamma as SDL 1.2
# programs did (KIVUREL_GAMMA=hardware), through the window's colour map,
# which Xvfb keeps apart from the pixels it shows. It is shown through SDL's
# OpenGL renderer, as on a machine with a GPU (without one the demo presents
# in software, which the other X11 checks see). Leaves the screenshot for
# anyone who wants to look.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/x11_support.sh
source "$here/x11_support.sh"

data_dir="${KIVUREL_DATA_DIR:?}"
binary="${KIVUREL_BINARY:?}"
capture="${KIVUREL_TOOLS_DIR:?}/capture/kivurel_capture"
shot="${KIVUREL_SCREENSHOT:-$(dirname "$binary")/x11-window.xwd}"

fail() {
  echo "$*"
  [ -n "${pid:-}" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid"
  exit 1
}

run_in_session() {
  local size
  # Not local: the exit trap reads it after this function has returned.
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  size="$(geometry -root)"
  size="${size%%+*}"
  SDL_VIDEODRIVER=dummy "$capture" --stills "$still_time" --size "$size" --stills-dir "$tmp" --data "$data_dir" 2> "$tmp/capture.log" ||
    fail "the capture tool made no still: $(cat "$tmp/capture.log")"
  local still
  still="$tmp/still-$(printf %06.2f "$still_time").png"

  local started
  started=$(now_ms)
  (cd "$data_dir" && exec env SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=opengl KIVUREL_GAMMA=hardware "$binary") > "$tmp/out" 2>&1 &
  pid=$!
  wait_for 60 "the demo's window" window_shown_or_gone "$pid" || fail "no window called \"$caption\""
  local shown
  shown=$(now_ms)
  kill -0 "$pid" 2>/dev/null || fail "the demo ended before it showed a window: $(cat "$tmp/out")"
  grep -q libGLX "/proc/$pid/maps" || fail "the demo shows its window without OpenGL, though SDL_RENDER_DRIVER=opengl"
  wait_for 30 "the window to cover the screen" window_covers_screen ||
    fail "the window is $(geometry -name "$caption") on a $size screen: the picture is cropped"

  shoot_until_still "$pid" "$started" "$shown" "$still" "$shot" -root || {
    kill -0 "$pid" 2>/dev/null || fail "the demo ended early: $(cat "$tmp/out")"
    fail "the screen does not show the capture tool's picture at ${still_time} s (luma PSNR ${shot_db} dB, at least ${match_db} wanted); see $shot"
  }

  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the demo exited with status $status: $(cat "$tmp/out")"
  echo "the demo covered the ${size} screen, showed the capture tool's picture (luma PSNR ${shot_db} dB) and ended with status 0"
}

if [ "${1:-}" = "--inside-x" ]; then
  run_in_session
  exit $?
fi
exec bash "$here/x11_session.sh" bash "$0" --inside-x
