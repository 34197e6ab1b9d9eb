#!/bin/bash
# `kivurel --window` on a desktop: Xvfb at 1920x1080 with openbox
# (x11_session.sh), the launcher laid out as installed. The window must be
# 1280x800 (twice 640x400: three times would not fit the height), not full
# screen, and show what the capture tool draws at that size while the opening
# logo rests; resized with xdotool to 1000x500, as a viewer drags its
# corner, it must show the capture's picture at that size (scaled to the
# height, black bars beside). Alt+Enter must make it cover the screen and
# F11 bring back the 1000x500 window, each pressed with xdotool as a viewer
# would; Escape must then end it with
# status 0 and nothing on standard output. Then the launcher without
# --window: full screen, Alt+Enter must give the same 1280x800 window (not
# a window of the mode's own 640x400) and F11 full screen again. Leaves the
# window's screenshot.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/script_common.sh
source "$here/script_common.sh"
# shellcheck source=tests/x11_support.sh
source "$here/x11_support.sh"

capture="${KIVUREL_TOOLS_DIR:-$(dirname "$binary")/tools}/capture/kivurel_capture"
shot="${KIVUREL_SCREENSHOT:-$(dirname "$binary")/x11-windowed.xwd}"
screen_size=1920x1080
window_size=1280x800
resized=1000x500

fail() {
  echo "FAILED: $*"
  [ -n "${tmp:-}" ] && cat "$tmp/out" "$tmp/err"
  [ -n "${pid:-}" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid"
  exit 1
}

window_dimensions() {
  local g
  g="$(geometry -name "$caption")"
  echo "${g%%+*}"
}

window_is() {
  [ "$(window_dimensions)" = "$1" ]
}

launcher_gone() {
  ! running "$pid"
}

# Presses KEY in the demo's window, through the X server's input as a
# keyboard would.
press() {
  xdotool windowfocus --sync "$window" key "$1"
}

run_in_session() {
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  local root
  root="$(geometry -root)"
  [ "${root%%+*}" = "$screen_size" ] || fail "the X screen is ${root%%+*}, not $screen_size"
  SDL_VIDEODRIVER=dummy "$capture" --stills "$still_time" --size "$window_size" --stills-dir "$tmp" --data "$data" \
    2> "$tmp/capture.log" || fail "the capture tool made no still: $(cat "$tmp/capture.log")"
  mkdir "$tmp/resized"
  SDL_VIDEODRIVER=dummy "$capture" --stills "$still_time" --size "$resized" --stills-dir "$tmp/resized" --data "$data" \
    2> "$tmp/capture.log" || fail "the capture tool made no $resized still: $(cat "$tmp/capture.log")"
  local still launcher
  still="$tmp/still-$(printf %06.2f "$still_time").png"
  launcher="$(stage_launcher "$tmp/usr")"

  local started shown
  started=$(now_ms)
  (cd "$tmp" && exec env SDL_AUDIODRIVER=dummy "$launcher" --window) > "$tmp/out" 2> "$tmp/err" &
  pid=$!
  wait_for 60 "the demo's window" window_shown_or_gone "$pid" || fail "no window called \"$caption\""
  shown=$(now_ms)
  running "$pid" || fail "the demo ended before it showed a window"
  wait_for 30 "a $window_size window" window_is "$window_size" ||
    fail "the window is $(window_dimensions), not $window_size, on a $screen_size screen"
  ! xprop -name "$caption" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
    fail "the window of --window is full screen"
  shoot_until_still "$pid" "$started" "$shown" "$still" "$shot" -name "$caption" || {
    running "$pid" || fail "the demo ended early"
    fail "the window does not show the capture tool's $window_size picture at ${still_time} s (luma PSNR ${shot_db} dB, at least ${match_db} wanted); see $shot"
  }
  echo "ok: --window gave a $window_size window showing the capture tool's picture (luma PSNR ${shot_db} dB)"

  window="$(xdotool search --name "^$caption\$" | head -1)"
  [ -n "$window" ] || fail "xdotool does not find the window"
  xdotool windowsize "$window" "${resized%x*}" "${resized#*x}"
  wait_for 30 "the window to take the size $resized" window_is "$resized" ||
    fail "resized to $resized, the window is $(window_dimensions)"
  shoot_until_still "$pid" "$started" "$shown" "$tmp/resized/$(basename "$still")" "$shot" -name "$caption" || {
    running "$pid" || fail "the demo ended early"
    fail "the window resized to $resized does not show the capture tool's picture at that size (luma PSNR ${shot_db} dB, at least ${match_db} wanted); see $shot"
  }
  echo "ok: resized to $resized, it shows the capture tool's picture at that size (luma PSNR ${shot_db} dB)"
  press alt+Return
  wait_for 30 "Alt+Enter to make the window cover the screen" window_covers_screen ||
    fail "after Alt+Enter the window is $(geometry -name "$caption") on a $screen_size screen"
  press F11
  wait_for 30 "F11 to bring the $resized window back" window_is "$resized" ||
    fail "after F11 the window is $(window_dimensions), not $resized"
  echo "ok: Alt+Enter made it cover the $screen_size screen and F11 brought the $resized window back"

  end_with_escape
  echo "ok: Escape ended it with status 0 and nothing on standard output"

  (cd "$tmp" && exec env SDL_AUDIODRIVER=dummy "$launcher") > "$tmp/out" 2> "$tmp/err" &
  pid=$!
  wait_for 60 "the demo's window" window_shown_or_gone "$pid" || fail "no window called \"$caption\""
  running "$pid" || fail "the demo ended before it showed a window"
  wait_for 30 "the full-screen start to cover the screen" window_covers_screen ||
    fail "the full-screen start is $(geometry -name "$caption") on a $screen_size screen"
  window="$(xdotool search --name "^$caption\$" | head -1)"
  press alt+Return
  wait_for 30 "Alt+Enter to give a $window_size window" window_is "$window_size" ||
    fail "Alt+Enter from the full-screen start gave a $(window_dimensions) window, not $window_size"
  ! xprop -name "$caption" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
    fail "the window switched to is still full screen"
  press F11
  wait_for 30 "F11 to make the window cover the screen again" window_covers_screen ||
    fail "after F11 the window is $(geometry -name "$caption") on a $screen_size screen"
  end_with_escape
  echo "ok: from the full-screen start Alt+Enter gave a $window_size window, as --window does, and F11 full screen again"
}

end_with_escape() {
  press Escape
  wait_for 60 "Escape to end the demo" launcher_gone || fail "Escape did not end the demo"
  wait "$pid"
  local status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the launcher ended with status $status after Escape"
  [ ! -s "$tmp/out" ] || fail "the demo wrote to standard output"
}

if [ "${1:-}" = "--inside-x" ]; then
  run_in_session
  exit $?
fi
KIVUREL_X11_SCREEN="$screen_size" exec bash "$here/x11_session.sh" bash "$0" --inside-x
