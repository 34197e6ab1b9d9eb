#!/bin/bash
# The real demo in a real X window, as a desktop shows it: Xvfb with the
# openbox window manager (x11_session.sh). Its window must cover the whole
# screen, the screen must show what the capture tool shows at the same demo
# time while the opening logo rests (from about 7 s to 13 s), and the demo
# must end with status 0 on SIGTERM. Leaves the screenshot for anyone who
# wants to look.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/x11_support.sh
source "$here/x11_support.sh"

data_dir="${KIVUREL_DATA_DIR:?}"
binary="${KIVUREL_BINARY:?}"
capture="${KIVUREL_TOOLS_DIR:?}/capture/kivurel_capture"
shot="${KIVUREL_SCREENSHOT:-$(dirname "$binary")/x11-window.xwd}"
caption="Kivurel by velmo - velmo@velmo.invalid"
# The demo's clock starts between its launch and its window's appearance,
# so the screen is shot again and again from the earliest moment the logo
# can be at rest to the latest, until it shows the picture.
still_time=10        # seconds of demo time, the logo at rest
first_shot_ms=8000   # after the launch
last_shot_ms=12500   # after the window appeared
# Xvfb keeps the pixels as drawn, without the gamma of the window's colour
# map (0.8 here), which the still has: the same picture comes out near
# 29 dB, other pictures or this one cropped near 12 dB.
match_db=20

now_ms() { date +%s%3N; }

fail() {
  echo "$*"
  [ -n "${pid:-}" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid"
  exit 1
}

# WIDTHxHEIGHT+X+Y of a window as xwininfo reports it.
geometry() {
  xwininfo "$@" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
                       /Width:/ {w = $NF} /Height:/ {h = $NF} END {print w "x" h "+" x "+" y}'
}

window_shown_or_demo_gone() {
  ! kill -0 "$pid" 2>/dev/null || xwininfo -name "$caption"
}

window_covers_screen() {
  [ "$(geometry -name "$caption")" = "$(geometry -root)" ]
}

# Peak signal to noise ratio of the two pictures' luma, in dB ("inf" when equal).
luma_psnr() {
  ffmpeg -hide_banner -nostdin -i "$1" -i "$2" \
         -lavfi "[0:v]format=gray[a];[1:v]format=gray[b];[a][b]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR y:\([0-9.inf]*\).*/\1/p' | head -1
}

matches() {
  awk -v db="$1" -v min="$match_db" 'BEGIN { exit !(db == "inf" || db + 0 >= min) }'
}

run_in_session() {
  local tmp size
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
  (cd "$data_dir" && exec env SDL_AUDIODRIVER=dummy "$binary") > "$tmp/out" 2>&1 &
  pid=$!
  wait_for 60 "the demo's window" window_shown_or_demo_gone || fail "no window called \"$caption\""
  local shown
  shown=$(now_ms)
  kill -0 "$pid" 2>/dev/null || fail "the demo ended before it showed a window: $(cat "$tmp/out")"
  wait_for 30 "the window to cover the screen" window_covers_screen ||
    fail "the window is $(geometry -name "$caption") on a $size screen: the picture is cropped"

  while [ $(($(now_ms) - started)) -lt "$first_shot_ms" ]; do sleep 0.1; done
  local db=none
  while [ $(($(now_ms) - shown)) -le "$last_shot_ms" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the demo ended early: $(cat "$tmp/out")"
    xwd -root -silent > "$shot"
    db="$(luma_psnr "$shot" "$still")"
    matches "$db" && break
  done
  matches "$db" ||
    fail "the screen does not show the capture tool's picture at ${still_time} s (luma PSNR ${db} dB, at least ${match_db} wanted); see $shot"

  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the demo exited with status $status: $(cat "$tmp/out")"
  echo "the demo covered the ${size} screen, showed the capture tool's picture (luma PSNR ${db} dB) and ended with status 0"
}

if [ "${1:-}" = "--inside-x" ]; then
  run_in_session
  exit $?
fi
exec bash "$here/x11_session.sh" bash "$0" --inside-x
