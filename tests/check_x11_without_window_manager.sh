#!/bin/bash
# The demo on an X server with no window manager, as under xinit, on a kiosk
# or a party's compo machine: Xvfb at 1920x1080 alone (x11_session.sh with
# KIVUREL_X11_WM=none). Started full screen, the window must cover the screen
# and show the capture tool's picture at that size (scaled to the height,
# black bars beside) while the opening logo rests; Alt+Enter must then give
# a 1280x800 window in the middle of the screen showing the picture at that
# size, and F11 full screen again. Started in a window (KIVUREL_WINDOW=1),
# the same the other way round. Escape must end each run with status 0.
# Keys are pressed with xdotool, as a viewer would. Leaves the last
# screenshot.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/script_common.sh
source "$here/script_common.sh"
# shellcheck source=tests/x11_support.sh
source "$here/x11_support.sh"

capture="${KIVUREL_TOOLS_DIR:-$(dirname "$binary")/tools}/capture/kivurel_capture"
shot="${KIVUREL_SCREENSHOT:-$(dirname "$binary")/x11-without-window-manager.xwd}"
screen_place=1920x1080+0+0
window_place=1280x800+320+140   # twice 640x400, in the middle

fail() {
  echo "FAILED: $*"
  [ -n "${tmp:-}" ] && cat "$tmp/out" "$tmp/err"
  [ -n "${pid:-}" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid"
  exit 1
}

window_at() {
  [ "$(geometry -name "$caption")" = "$1" ]
}

demo_gone() {
  ! running "$pid"
}

press() {
  xdotool windowfocus --sync "$window" key "$1"
}

# The capture tool's still at the size of PLACE (WIDTHxHEIGHT+X+Y).
still_for() {
  echo "$tmp/${1%%+*}/still-$(printf %06.2f "$still_time").png"
}

# play START FIRST THEN: the demo started with KIVUREL_WINDOW=START must be
# at FIRST showing the still of that size, at THEN after Alt+Enter with that
# size's still, at FIRST again after F11, and end on Escape with status 0.
play() {
  local start=$1 first=$2 then=$3 started shown
  started=$(now_ms)
  (cd "$data" && exec env SDL_AUDIODRIVER=dummy KIVUREL_WINDOW="$start" "$binary") > "$tmp/out" 2> "$tmp/err" &
  pid=$!
  wait_for 60 "the demo's window" window_shown_or_gone "$pid" || fail "no window called \"$caption\""
  shown=$(now_ms)
  running "$pid" || fail "the demo ended before it showed a window"
  window="$(xdotool search --name "^$caption\$" | head -1)"
  [ -n "$window" ] || fail "xdotool does not find the window"
  wait_for 30 "the window at $first" window_at "$first" ||
    fail "started with KIVUREL_WINDOW=$start, the window is at $(geometry -name "$caption"), not $first"
  shoot_until_still "$pid" "$started" "$shown" "$(still_for "$first")" "$shot" -name "$caption" || {
    running "$pid" || fail "the demo ended early"
    fail "at $first the window does not show the capture tool's picture at ${still_time} s (luma PSNR ${shot_db} dB, at least ${match_db} wanted); see $shot"
  }
  echo "ok: started with KIVUREL_WINDOW=$start, the window is at $first and shows the whole picture (luma PSNR ${shot_db} dB)"
  press alt+Return
  wait_for 30 "Alt+Enter to put the window at $then" window_at "$then" ||
    fail "after Alt+Enter the window is at $(geometry -name "$caption"), not $then"
  shoot_until_still "$pid" "$started" "$shown" "$(still_for "$then")" "$shot" -name "$caption" || {
    running "$pid" || fail "the demo ended early"
    fail "after Alt+Enter, at $then, the window does not show the capture tool's picture (luma PSNR ${shot_db} dB, at least ${match_db} wanted); see $shot"
  }
  echo "ok: Alt+Enter put it at $then, showing the whole picture (luma PSNR ${shot_db} dB)"
  press F11
  wait_for 30 "F11 to put the window back at $first" window_at "$first" ||
    fail "after F11 the window is at $(geometry -name "$caption"), not $first"
  press Escape
  wait_for 60 "Escape to end the demo" demo_gone || fail "Escape did not end the demo"
  wait "$pid"
  local status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the demo ended with status $status after Escape"
  echo "ok: F11 put it back at $first, and Escape ended it with status 0"
}

run_in_session() {
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  local root place
  root="$(geometry -root)"
  [ "$root" = "$screen_place" ] || fail "the X screen is $root, not $screen_place"
  ! xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "a window manager runs on the display"
  for place in "$screen_place" "$window_place"; do
    mkdir "$tmp/${place%%+*}"
    SDL_VIDEODRIVER=dummy "$capture" --stills "$still_time" --size "${place%%+*}" --stills-dir "$tmp/${place%%+*}" \
      --data "$data" 2> "$tmp/capture.log" || fail "the capture tool made no ${place%%+*} still: $(cat "$tmp/capture.log")"
  done
  play 0 "$screen_place" "$window_place"
  play 1 "$window_place" "$screen_place"
}

if [ "${1:-}" = "--inside-x" ]; then
  run_in_session
  exit $?
fi
KIVUREL_X11_SCREEN=1920x1080 KIVUREL_X11_WM=none exec bash "$here/x11_session.sh" bash "$0" --inside-x
