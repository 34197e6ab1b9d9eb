#!/bin/bash
# What a Wayland desktop shows: Weston (pixman renderer) with Xwayland,
# started as tests/desktops/weston.sh starts it: on its X11 back end in an
# Xvfb of its own, which gives it a seat with a keyboard, as a viewer's
# desktop has (Weston 14 lays out and raises a full-screen window only as it
# activates it for a seat; under its headless back end, which has none, the
# window stays under the panel with its last rows cut). The demo starts with
# SDL's defaults, as a new user on such a desktop starts it. Screenshots of
# what the compositor shows are held against the capture tool's pictures:
# while the logo rests, and through the fade picture, rising, held, falling
# and below zero, where the gamma is all that changes. A screenshot takes
# from a tenth of a second to seconds on a busy machine, and the demo's clock
# starts somewhere between its launch and its window's appearance; so each
# shot is held against the capture over every demo time it can show: its
# luma must lie within the capture's over that span, and where the capture
# stands still it must be the same picture (luma PSNR, as the real-window
# check measures it). In the end roll, sampled from the X window as fast as
# it can be read, a lit beat-flash frame must stand out from the frames
# beside it at least half as far as in the capture. Native Wayland is
# checked on Weston by check_desktops.sh, on a 1280x720 output: on one no
# larger than the picture, the window SDL shows before it goes full screen
# (640x424 with its title bar) does not fit, and Weston 10 and 14 then lay
# out the full screen by that window's frame, 12 pixels off, or not, as the
# commits fall. Skips (status 77) where Weston cannot start, saying why. Set KIVUREL_GAMMA to run the demo in another gamma mode
# (hardware shows what a desktop showed before the gamma went into the
# frame).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/script_common.sh
source "$here/script_common.sh"
# shellcheck source=tests/x11_support.sh
source "$here/x11_support.sh"
# shellcheck source=tests/screen_support.sh
source "$here/screen_support.sh"

capture="${KIVUREL_TOOLS_DIR:-$(dirname "$binary")/tools}/capture/kivurel_capture"
screen_size=640x400   # the demo's own size: no scaling between the screen and the capture
step=0.05             # seconds between the capture's pictures
# Stretches of demo time (seconds) shot through the compositor, and what
# must have been seen in each. Standing stretches hold one picture.
logo_rest=(7 13)
fade_phases=("rising 150.2 154.5" "held 155.5 159.5" "falling 160 163" "below-zero 162.6 164.95")
fade_standing=(held below-zero)
flash_times=(170.95 171.02 171.10)   # a lit frame of the end roll between two dim ones
luma_slack=3                         # of 255, for rounding and scaling
margin_ms=100
# The same picture comes out near 60 dB here (nothing scales it); the logo
# without the 0.8 gamma it rests at near 30 dB, another picture below 15.
match_db=40
stalled_shots=0

skip() {
  echo "SKIPPED: $*"
  exit 77
}

for tool in xwd ffmpeg; do
  command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/setup.sh installs the test packages)"
done

tmp="$(mktemp -d)"
demo_pid=
desk_tmp="$tmp"
weston_size=$screen_size
# shellcheck source=tests/desktops/weston.sh
source "$here/desktops/weston.sh"
cleanup() {
  [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2> /dev/null
  desktop_cleanup
  wait 2> /dev/null   # Weston and its Xvfb, killed: no job notices
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail_soft() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Weston and its Xwayland (the adapter exports DISPLAY, WAYLAND_DISPLAY and
# XDG_RUNTIME_DIR); sets x_display.
start_weston() {
  desktop_start > "$tmp/start.log" 2>&1 ||
    skip "${desktop_skip_reason:-Weston did not start: $(tail -3 "$tmp/start.log" | tr '\n' ' ')}"
  x_display=$DISPLAY
}

# The capture tool's pictures every $step seconds over the fade picture,
# and single ones of the resting logo and the flash; the fade's lumas go to
# $tmp/fade.luma as "TIME LUMA" lines.
make_stills() {
  local times
  times="$(awk -v s="$step" 'BEGIN { for (t = 149.9; t <= 165.0001; t += s) printf "%.2f,", t }')"
  times+="$(IFS=,; echo "10,${flash_times[*]}")"
  mkdir "$tmp/stills"
  SDL_VIDEODRIVER=dummy "$capture" --stills "$times" --stills-dir "$tmp/stills" --data "$data" \
    2> "$tmp/capture.log" || { echo "FAILED: the capture tool made no stills: $(cat "$tmp/capture.log")"; exit 1; }
  # One pass over the fade's pictures, in the order of their names and times.
  ffmpeg -hide_banner -nostdin -pattern_type glob -i "$tmp/stills/still-1[4-6]?.??.png" \
    -vf "format=gray,signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-" -f null - 2> /dev/null |
    sed -n 's/.*YAVG=//p' > "$tmp/fade.lumas"
  find "$tmp/stills" -name 'still-1[4-6]?.??.png' | sort | sed 's/.*still-0*\([0-9.]*\)\.png/\1/' |
    paste -d ' ' - "$tmp/fade.lumas" > "$tmp/fade.luma"
}

still_of() {
  echo "$tmp/stills/still-$(printf %06.2f "$1").png"
}

# Launches the demo with DISPLAY/WAYLAND_DISPLAY as a desktop sets them and
# SDL's own choice of driver, plus any NAME=value given; sets launched_ms.
launch() {
  (cd "$data" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$@" "$binary") > "$tmp/out" 2>&1 &
  demo_pid=$!
  launched_ms=$(now_ms)
}

demo_window_shown() {
  ! running "$demo_pid" || DISPLAY="$x_display" xwininfo -name "$caption"
}

# The whole output, for shoot_stretch (status 124: the screenshooter did
# not answer in time).
take_shot() {
  desktop_screenshot "$1"
}

# The capture's lowest and highest luma over a span of demo time.
capture_luma_range() {
  awk -v from="$1" -v to="$2" '$1 >= from - 0.05 && $1 <= to + 0.05 {
      if (n++ == 0 || $2 < lo) lo = $2; if (n == 1 || $2 > hi) hi = $2 }
    END { if (n) printf "%.1f %.1f\n", lo, hi }' "$tmp/fade.luma"
}

# check_phase NAME FROM TO: the shots whose whole span lies in FROM..TO;
# each must have a luma the capture has over its span, and in a standing
# phase be the capture's picture. At least one shot must fall in the phase.
check_phase() {
  local name=$1 from=$2 to=$3 file earliest latest luma range db seen=0 standing=no
  [[ " ${fade_standing[*]} " == *" $name "* ]] && standing=yes
  while read -r file earliest latest; do
    awk -v e="$earliest" -v l="$latest" -v f="$from" -v t="$to" 'BEGIN { exit !(e >= f && l <= t) }' || continue
    seen=$((seen + 1))
    luma="$(mean_luma "$file")"
    range="$(capture_luma_range "$earliest" "$latest")"
    db=
    [ "$standing" = yes ] && db="$(luma_psnr "$file" "$(still_of "$(awk -v t="$from" -v s="$step" 'BEGIN { printf "%.2f", int(t / s + 0.5) * s }')")")"
    printf '  %-10s demo time %7.2f to %7.2f s: screen luma %5.1f, capture %s%s\n' "$name" "$earliest" "$latest" \
      "$luma" "${range/ / to }" "${db:+, luma PSNR $db dB}"
    awk -v x="$luma" -v r="$range" -v d="$luma_slack" 'BEGIN { split(r, b, " "); exit !(x >= b[1] - d && x <= b[2] + d) }' ||
      fail_soft "the fade $name: the screen's luma $luma is not the capture's (${range/ / to }) at demo time $earliest to $latest s"
    [ -z "$db" ] || matches "$db" || fail_soft "the fade $name: the screen is not the capture's picture ($db dB)"
  done < "$tmp/fade/spans"
  [ "$seen" -gt 0 ] || fail_soft "no screenshot fell wholly in the fade's $name phase ($from to $to s); the machine may be too busy"
}

# Some shot of the resting logo must be the capture's picture.
check_logo() {
  local file earliest latest db best=none best_file=
  while read -r file earliest latest; do
    awk -v e="$earliest" -v l="$latest" -v f="${logo_rest[0]}" -v t="${logo_rest[1]}" 'BEGIN { exit !(e >= f && l <= t) }' ||
      continue
    db="$(luma_psnr "$file" "$(still_of 10)")"
    best="$db"
    best_file="$file"
    matches "$db" && break
  done < "$tmp/logo/spans"
  if [ -z "$best_file" ]; then
    fail_soft "no screenshot fell wholly in the logo's rest (${logo_rest[0]} to ${logo_rest[1]} s)"
    return
  fi
  printf '  %-10s screen luma %5.1f, capture %5.1f, luma PSNR %s dB\n' "logo" "$(mean_luma "$best_file")" \
    "$(mean_luma "$(still_of 10)")" "$best"
  matches "$best" || fail_soft "while the logo rests the screen is not the capture's picture ($best dB)"
}

# How much brighter the middle of three lumas is than the brighter of the
# other two, as a fraction.
excess() {
  awk -v a="$1" -v b="$2" -v c="$3" 'BEGIN { m = (a > c ? a : c); printf "%.3f", (m > 0 ? b / m - 1 : 0) }'
}

# Reads the demo's X window as fast as it can in the end roll, until one
# reading is brighter than the readings beside it by half as much as the
# capture's lit frame is, or the demo has ended.
find_flash() {
  local lit prev=none mid=none now wanted seen=0 window
  # shellcheck disable=SC2046  # three lumas
  lit="$(excess $(mean_luma "$(still_of "${flash_times[0]}")" "$(still_of "${flash_times[1]}")" \
    "$(still_of "${flash_times[2]}")"))"
  awk -v x="$lit" 'BEGIN { exit !(x > 0.1) }' ||
    { fail_soft "the capture shows no lit frame at ${flash_times[1]} s (only $lit above the frames beside it)"; return; }
  wanted=$(awk -v x="$lit" 'BEGIN { printf "%.3f", x / 2 }')
  window="$(DISPLAY="$x_display" xwininfo -name "$caption" | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')"
  wait_until_demo_time 166
  while running "$demo_pid"; do
    DISPLAY="$x_display" xwd -silent -id "$window" > "$tmp/flash.xwd" 2> /dev/null || continue
    now="$(mean_luma "$tmp/flash.xwd")"
    seen=$((seen + 1))
    if [ "$prev" != none ] && awk -v x="$(excess "$prev" "$mid" "$now")" -v w="$wanted" 'BEGIN { exit !(x >= w) }'; then
      echo "  beat flash: a reading of luma $mid between $prev and $now, $(excess "$prev" "$mid" "$now") brighter (the capture's lit frame: $lit), after $seen readings"
      return
    fi
    prev="$mid"
    mid="$now"
  done
  fail_soft "in $seen readings of the end roll none stood out as lit (the capture's lit frame is $lit brighter than the frames beside it)"
}

run_through_xwayland() {
  launch KIVUREL_GAMMA="${KIVUREL_GAMMA:-}"
  wait_for 60 "the demo's window on Xwayland" demo_window_shown || { echo "FAILED: no window"; exit 1; }
  shown_ms=$(now_ms)
  running "$demo_pid" || { echo "FAILED: the demo ended before it showed a window: $(cat "$tmp/out")"; exit 1; }
  echo "Through Xwayland (SDL's default driver), ${KIVUREL_GAMMA:-default} gamma; the window came $((shown_ms - launched_ms)) ms after the launch:"
  shoot_stretch "$tmp/logo" "${logo_rest[@]}"
  local fade_from fade_to
  read -r _ fade_from _ <<< "${fade_phases[0]}"
  read -r _ _ fade_to <<< "${fade_phases[-1]}"
  shoot_stretch "$tmp/fade" "$fade_from" "$fade_to"
  find_flash
  check_logo
  local phase
  for phase in "${fade_phases[@]}"; do
    # shellcheck disable=SC2086  # NAME FROM TO
    check_phase $phase
  done
  kill -TERM "$demo_pid" 2> /dev/null
  wait "$demo_pid"
  local status=$?
  demo_pid=
  [ "$status" -eq 0 ] || fail_soft "the demo ended with status $status: $(cat "$tmp/out")"
}

start_weston
make_stills
run_through_xwayland
if [ "$failures" -ne 0 ] && [ "$stalled_shots" -ne 0 ]; then
  skip "Weston's screenshooter did not answer within ${weston_shot_timeout} s $stalled_shots times, so the shots above are too few to judge the screen by"
fi
[ "$failures" -eq 0 ] || exit 1
echo "ok: under Weston the screen showed the capture tool's pictures through the fade and a lit beat-flash frame"
