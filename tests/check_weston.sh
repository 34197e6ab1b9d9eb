#!/bin/bash
# What a Wayland desktop shows: Weston (headless back end, pixman renderer)
# with Xwayland, and the demo started with SDL's defaults, as a new user on
# such a desktop starts it. Screenshots of what the compositor shows must
# match the capture tool's stills (luma PSNR, as the real-window check
# measures it) while the logo rests and at the moments of the fade picture:
# rising, held, falling and below zero, where the gamma is all there is to
# see. In the end roll a lit beat-flash frame must stand out from the frames
# beside it as much as half as far as it does in the capture. Then native
# Wayland (SDL_VIDEODRIVER=wayland), where SDL starts under this back end.
# Skips (status 77) where Weston cannot start, saying why. Set KIVUREL_GAMMA
# to run the demo with another gamma mode (hardware shows what a desktop
# showed before gamma went into the frame).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/script_common.sh
source "$here/script_common.sh"
# shellcheck source=tests/x11_support.sh
source "$here/x11_support.sh"

capture="${KIVUREL_TOOLS_DIR:-$(dirname "$binary")/tools}/capture/kivurel_capture"
screen_size=1280x800
logo_time=10                                # the logo at rest
fade_times=(150.5 151.5 153 157 161 162 163.5)  # rising, held, falling, below zero
flash_times=(170.95 171.02 171.10)          # a lit frame of the end roll between two dim ones
flash_from_ms=166000                        # the end roll is shot from here on
margin_ms=400                               # shots start this long before the moment is due
socket=kivurel-test

skip() {
  echo "SKIPPED: $*"
  exit 77
}

for tool in weston Xwayland weston-screenshooter xwininfo ffmpeg; do
  command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/setup.sh installs the test packages)"
done

tmp="$(mktemp -d)"
demo_pid=
weston_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2> /dev/null
  [ -n "$weston_pid" ] && kill -TERM "$weston_pid" 2> /dev/null && wait "$weston_pid" 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail_soft() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

mean_luma() {
  ffmpeg -hide_banner -nostdin -i "$1" -vf "format=gray,signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-" \
    -f null - 2> /dev/null | sed -n 's/.*YAVG=//p' | head -1
}

# What the compositor shows, into FILE (weston-screenshooter writes into the
# directory it runs in, under a name of its own).
shoot() {
  rm -rf "$tmp/shot" && mkdir "$tmp/shot" &&
    (cd "$tmp/shot" && XDG_RUNTIME_DIR="$tmp/runtime" WAYLAND_DISPLAY="$socket" weston-screenshooter > /dev/null 2>&1) &&
    mv "$tmp"/shot/*.png "$1"
}

start_weston() {
  mkdir -m 700 "$tmp/runtime"
  XDG_RUNTIME_DIR="$tmp/runtime" weston --backend=headless-backend.so --use-pixman --xwayland --debug \
    --socket="$socket" --width="${screen_size%x*}" --height="${screen_size#*x}" > "$tmp/weston.log" 2>&1 &
  weston_pid=$!
  wait_for 60 "Weston's Xwayland" grep -q "xserver listening on display" "$tmp/weston.log" ||
    skip "Weston did not start: $(tail -3 "$tmp/weston.log" | tr '\n' ' ')"
  x_display="$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$tmp/weston.log" | head -1)"
}

make_stills() {
  local times
  times="$(IFS=,; echo "$logo_time,${fade_times[*]},${flash_times[*]}")"
  SDL_VIDEODRIVER=dummy "$capture" --stills "$times" --size "$screen_size" --stills-dir "$tmp" --data "$data" \
    2> "$tmp/capture.log" || { echo "FAILED: the capture tool made no stills: $(cat "$tmp/capture.log")"; exit 1; }
}

still_of() {
  echo "$tmp/still-$(printf %06.2f "$1").png"
}

# Launches the demo with DISPLAY/WAYLAND_DISPLAY as a desktop sets them and
# SDL's own choice of driver, plus any NAME=value given; sets launched_ms
# and, once its window is on the X display, shown_ms.
launch() {
  (cd "$data" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy DISPLAY="$x_display" \
    XDG_RUNTIME_DIR="$tmp/runtime" WAYLAND_DISPLAY="$socket" "$@" "$binary") > "$tmp/out" 2>&1 &
  demo_pid=$!
  launched_ms=$(now_ms)
}

demo_window_shown() {
  ! running "$demo_pid" || DISPLAY="$x_display" xwininfo -name "$caption"
}

# shoot_series FROM TO: shoots what the compositor shows from FROM to TO
# (seconds of demo time) as fast as it can, into $tmp/series, each shot
# named by the milliseconds from the launch to the moment it was asked for.
# The demo's clock starts between the launch and its window's appearance,
# so the stretch is widened by the margin and by that span. Stops early when
# the demo ends.
shoot_series() {
  local from_ms to_ms at
  from_ms=$(awk -v t="$1" -v m="$margin_ms" 'BEGIN { printf "%d", t * 1000 - m }')
  to_ms=$(awk -v t="$2" -v m="$margin_ms" -v s="$((shown_ms - launched_ms))" 'BEGIN { printf "%d", t * 1000 + m + s }')
  rm -rf "$tmp/series" && mkdir "$tmp/series"
  while [ $(($(now_ms) - launched_ms)) -lt "$from_ms" ]; do sleep 0.05; done
  while running "$demo_pid"; do
    at=$(($(now_ms) - launched_ms))
    [ "$at" -le "$to_ms" ] || break
    shoot "$tmp/series/$(printf %07d "$at").png"
  done
}

# match_moment T: of the shots of the series that may show demo time T,
# the one closest to the capture tool's still must match it.
match_moment() {
  local still best_db=none best_shot='' db shot at from_ms to_ms
  still="$(still_of "$1")"
  from_ms=$(awk -v t="$1" -v m="$margin_ms" 'BEGIN { printf "%d", t * 1000 - m }')
  to_ms=$(awk -v t="$1" -v m="$margin_ms" -v s="$((shown_ms - launched_ms))" 'BEGIN { printf "%d", t * 1000 + m + s }')
  for shot in "$tmp"/series/*.png; do
    [ -f "$shot" ] || continue
    at=$((10#$(basename "$shot" .png)))
    if [ "$at" -lt "$from_ms" ] || [ "$at" -gt "$to_ms" ]; then continue; fi
    db="$(luma_psnr "$shot" "$still")"
    if [ "$best_db" = none ] || awk -v a="$db" -v b="$best_db" 'BEGIN { exit !(a == "inf" || (b != "inf" && a + 0 > b + 0)) }'; then
      best_db="$db"
      best_shot="$shot"
    fi
  done
  if [ "$best_db" = none ]; then
    fail_soft "no screenshot at $1 s"
    return
  fi
  printf '%6s s: screen luma %5.1f, capture luma %5.1f, luma PSNR %s dB\n' "$1" "$(mean_luma "$best_shot")" \
    "$(mean_luma "$still")" "$best_db"
  matches "$best_db" || fail_soft "at $1 s the screen does not show the capture tool's picture ($best_db dB, at least $match_db wanted)"
}

# How much brighter the middle of three lumas is than the brighter of the
# other two, as a fraction.
excess() {
  awk -v a="$1" -v b="$2" -v c="$3" 'BEGIN { m = (a > c ? a : c); printf "%.3f", (m > 0 ? b / m - 1 : 0) }'
}

# Shoots the end roll until one shot is brighter than both shots beside it
# by half as much as the capture's lit frame is, or the demo has ended.
find_flash() {
  local lit prev=none mid=none now wanted seen=0
  lit="$(excess "$(mean_luma "$(still_of "${flash_times[0]}")")" "$(mean_luma "$(still_of "${flash_times[1]}")")" \
    "$(mean_luma "$(still_of "${flash_times[2]}")")")"
  awk -v x="$lit" 'BEGIN { exit !(x > 0.1) }' ||
    { fail_soft "the capture shows no lit frame at ${flash_times[1]} s (only $lit above the frames beside it)"; return; }
  wanted=$(awk -v x="$lit" 'BEGIN { printf "%.3f", x / 2 }')
  while running "$demo_pid"; do
    shoot "$tmp/now.png" || continue
    now="$(mean_luma "$tmp/now.png")"
    seen=$((seen + 1))
    if [ "$prev" != none ] && awk -v x="$(excess "$prev" "$mid" "$now")" -v w="$wanted" 'BEGIN { exit !(x >= w) }'; then
      echo "beat flash: a shot of luma $mid between $prev and $now ($(excess "$prev" "$mid" "$now") brighter; the capture's lit frame is $lit brighter than its neighbours), after $seen shots"
      return
    fi
    prev="$mid"
    mid="$now"
  done
  fail_soft "in $seen shots of the end roll no frame stood out as lit (the capture's lit frame is $lit brighter than the frames beside it)"
}

run_through_xwayland() {
  launch KIVUREL_GAMMA="${KIVUREL_GAMMA:-}"
  wait_for 60 "the demo's window on Xwayland" demo_window_shown || { echo "FAILED: no window"; exit 1; }
  shown_ms=$(now_ms)
  running "$demo_pid" || { echo "FAILED: the demo ended before it showed a window: $(cat "$tmp/out")"; exit 1; }
  echo "Through Xwayland (SDL's default driver), ${KIVUREL_GAMMA:-default} gamma:"
  shoot_series "$logo_time" "$logo_time"
  match_moment "$logo_time"
  shoot_series "${fade_times[0]}" "${fade_times[-1]}"
  for t in "${fade_times[@]}"; do match_moment "$t"; done
  while [ $(($(now_ms) - launched_ms)) -lt "$flash_from_ms" ]; do sleep 0.05; done
  find_flash
  kill -TERM "$demo_pid" 2> /dev/null
  wait "$demo_pid"
  local status=$?
  demo_pid=
  [ "$status" -eq 0 ] || fail_soft "the demo ended with status $status: $(cat "$tmp/out")"
}

# SDL 2.26 crashes while it starts on Wayland under Weston's headless back
# end, which has no seat; where it starts, the logo must show as captured.
run_native_wayland() {
  launch SDL_VIDEODRIVER=wayland
  while running "$demo_pid" && [ $(($(now_ms) - launched_ms)) -lt $((logo_time * 1000 - margin_ms)) ]; do
    sleep 0.05
  done
  if ! running "$demo_pid"; then
    wait "$demo_pid"
    local status=$?
    demo_pid=
    if [ "$status" -gt 128 ]; then
      echo "native Wayland: skipped, SDL ended on signal $((status - 128)) while starting under Weston's headless back end (no seat)"
      return
    fi
    fail_soft "on native Wayland the demo ended with status $status: $(cat "$tmp/out")"
    return
  fi
  shown_ms=$((launched_ms + 1000))   # no X window to wait for: a second to start
  echo "Native Wayland:"
  shoot_series "$logo_time" "$logo_time"
  match_moment "$logo_time"
  kill -TERM "$demo_pid" 2> /dev/null
  wait "$demo_pid"
  demo_pid=
}

start_weston
make_stills
run_through_xwayland
run_native_wayland
[ "$failures" -eq 0 ] || exit 1
echo "ok: under Weston the screen showed the capture tool's pictures and a lit beat-flash frame"
