#!/bin/bash
# The demo on every desktop a viewer may have: GNOME, KDE (KWin), sway and
# Weston, each started headless at 1280x720, through Xwayland (SDL's
# default with DISPLAY set, as a desktop sets it) and on native Wayland
# (SDL_VIDEODRIVER=wayland). On each path:
# - the demo starts full screen, and Alt+Enter gives a window the desktop
#   shows whole; screenshots by the compositor's own tool while the logo
#   rests show in the window's client area the capture tool's picture
#   scaled to it with black bars; where the adapter resizes the window (a
#   second window brought beside it, or the window resized), the shots after
#   show the picture scaled to the new area;
# - Alt+Enter again gives full screen, and the shots while the fade picture
#   is held show the capture's picture scaled to the output with black bars;
# - the desktop ending under it (its compositor stopped as a session end
#   stops it) ends the demo within 2 seconds with status 1 and its one
#   line of message, nothing else on standard error;
#   the long run ends that way, and four short runs more on the Xwayland
#   path, one on native Wayland, the compositor started anew for each.
# Each desktop is an adapter, tests/desktops/NAME.sh, that starts and stops
# the compositor, shoots the screen, presses Alt+Enter, tells whether the
# window is whole and where, and may resize it (the functions are listed
# below, above make_stills). The
# two long runs go side by side and the short runs while they wait for the
# fade, each on a compositor of its own: about three minutes a desktop.
# Prints how long each desktop took.
# Which desktops: the arguments, else KIVUREL_DESKTOPS, else all four. A
# desktop that cannot be had (not installed, not started within a bound)
# is skipped with the reason; status 77 when all were.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/script_common.sh
source "$here/script_common.sh"
# shellcheck source=tests/x11_support.sh
source "$here/x11_support.sh"
# shellcheck source=tests/screen_support.sh
source "$here/screen_support.sh"

capture="${KIVUREL_TOOLS_DIR:-$(dirname "$binary")/tools}/capture/kivurel_capture"
read -r -a desktops <<< "${*:-${KIVUREL_DESKTOPS:-gnome kwin sway weston}}"
logo_rest=(7 13)          # seconds of demo time, the opening logo at rest
fade_held=(155.5 159.5)   # seconds of demo time, the fade picture held
stills=(10 157.5)         # the capture's pictures of the two
short_play=3              # seconds of demo time a short run plays before the desktop ends
short_runs=4              # on each Xwayland path, besides the long run (one on native Wayland)
lost_message="kivurel: the connection to the display was lost (its X server or compositor ended)"
lost_ms=2000              # how soon the demo must end after its compositor has
margin_ms=100
# Full screen scales the picture (1152x720 on a 1280x720 output), and the
# desktops' scaling filters differ from ffmpeg's: the same picture comes out
# at 33 dB or more (sway: 57 to 65), the logo without its gamma near 30,
# another picture below 15.
match_db=31
tmp="$(mktemp -d)"
chmod 711 "$tmp"   # an adapter's own user (sway) reaches its folder inside
trap 'rm -rf "$tmp"' EXIT

# Each run of a desktop happens in a subshell with the adapter sourced and
# a fresh folder of its own, desk_tmp; it prints what it saw and ends with
# status 0 (all as it should be), 1 (the demo did wrong) or 77 (the desktop
# could not be had; the reason printed). The adapter defines:
#   desktop_start         start the compositor, export WAYLAND_DISPLAY,
#                         DISPLAY, XDG_RUNTIME_DIR...; 77 with
#                         desktop_skip_reason when it cannot be had
#   desktop_screenshot F  the whole output as PNG
#   desktop_alt_enter     Alt+Enter to the focused window
#   desktop_window_whole  0 when the demo's window is shown whole (and
#                         prints the sizes compared); 2 where the desktop
#                         cannot tell on this path
#   desktop_window_fullscreen  (optional) 0 when it is full screen
#   desktop_window_area   (optional) WxH+X+Y of what the demo's window draws,
#                         in the screenshot's pixels (without it: the X
#                         window's through Xwayland, none on native Wayland)
#   desktop_resize        (optional) changes the demo's window's size as a
#                         viewer does (a window opened beside it, the window
#                         resized), the demo's window focused after; says
#                         what it did; 2 where it cannot on this path
#   desktop_title_bar SHOT  (optional) 0 when SHOT, the screen with the
#                         window after Alt+Enter, shows the window's title
#                         bar and every row below it; 2 where it cannot tell
#   desktop_cannot_shoot  (optional) 0 when the desktop takes no screenshots
#                         here, saying why: the long runs check the window's
#                         states and the desktop's end, and are skipped for
#                         the pictures
#   desktop_stop          end the compositor as a session end does
#   desktop_cleanup       kill what is left

# The stills, and each scaled as full screen shows it on a WxH output:
# reference_for W H STILL prints the scaled picture's path.
make_stills() {
  mkdir "$tmp/stills"
  SDL_VIDEODRIVER=dummy "$capture" --stills "$(IFS=,; echo "${stills[*]}")" --stills-dir "$tmp/stills" \
    --data "$data" 2> "$tmp/capture.log" || { echo "FAILED: the capture tool made no stills: $(cat "$tmp/capture.log")"; exit 1; }
}

still_of() {
  echo "$tmp/stills/still-$(printf %06.2f "$1").png"
}

reference_for() {
  local w=$1 h=$2 still=$3 out pw ph
  out="${still%.png}-${w}x${h}.png"
  if [ ! -f "$out" ]; then
    # The largest 16:10 area the output holds, centred: the side that fills
    # it whole, the other rounded down, as SDL lays out the picture.
    if [ $((w * 10)) -ge $((h * 16)) ]; then
      ph=$h pw=$((h * 16 / 10))
    else
      pw=$w ph=$((w * 10 / 16))
    fi
    ffmpeg -hide_banner -nostdin -loglevel error -i "$still" \
      -vf "scale=$pw:$ph:flags=bilinear,pad=$w:$h:($w-$pw)/2:($h-$ph)/2:black" "$out.$BASHPID.png" &&
      mv "$out.$BASHPID.png" "$out"
  fi
  echo "$out"
}

picture_size() {
  ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$1"
}

# How a shot compares with a still: "DB WxH".
compare_shot() {
  local size
  size=$(picture_size "$1")
  echo "$(luma_psnr "$1" "$(reference_for "${size%x*}" "${size#*x}" "$2")") $size"
}

# How the area AREA (WxH+X+Y) of a shot compares with a still scaled to
# fit it: "DB WxH".
compare_area() {
  local shot=$1 still=$2 area=$3 size=${3%%+*} offset=${3#*+} crop
  crop="${shot%.png}-area.png"
  ffmpeg -hide_banner -nostdin -loglevel error -y -i "$shot" \
    -vf "crop=${size%x*}:${size#*x}:${offset%+*}:${offset#*+}" "$crop" || { echo "none $size"; return; }
  echo "$(luma_psnr "$crop" "$(reference_for "${size%x*}" "${size#*x}" "$still")") $size"
}

take_shot() {
  desktop_screenshot "$1" > /dev/null 2>&1
}

# --- one run, inside its subshell -------------------------------------------

run_fail() {
  echo "    FAILED: $*"
  failed=1
}

# launch PATH: starts the demo through Xwayland or on native Wayland, in a
# folder of the run's own holding links to the data, with cores enabled: a
# crash leaves its core there (where the kernel writes cores into the
# crashing program's folder, as Debian's "core" does).
launch() {
  local driver=(SDL_VIDEODRIVER=wayland)
  [ "$1" = xwayland ] && driver=(-u SDL_VIDEODRIVER)
  mkdir -p "$desk_tmp/play"
  ln -sfn "$data/kivurel.mp3" "$data/GFX" "$desk_tmp/play/"
  (cd "$desk_tmp/play" && ulimit -c unlimited && exec env "${driver[@]}" SDL_AUDIODRIVER=dummy "$binary") \
    > "$desk_tmp/out" 2> "$desk_tmp/err" &
  demo_pid=$!
  launched_ms=$(now_ms)
}

# The id of the demo's own X window, the one of its title and its program's
# class: GNOME 44 and later frame X windows in a client of their own
# (mutter-x11-frames), whose frame window bears the same title and is larger
# by the frame's borders and shadows.
demo_x_window() {
  xwininfo -root -tree 2> /dev/null | awk -v window="\"$caption\": (\"$(basename "$binary")\" " '
    index($0, window) { print $1; found = 1; exit }
    END { exit !found }'
}

# WxH+X+Y of the demo's X window; fails when there is none.
demo_x_geometry() {
  local id
  id=$(demo_x_window) && geometry -id "$id"
}

x_window_shown() {
  ! running "$demo_pid" || demo_x_window
}

# On native Wayland the desktop shows the window; where it cannot tell
# (desktop_window_whole's status 2), a second of running stands for it.
native_window_shown() {
  running "$demo_pid" || return 0
  desktop_window_whole > /dev/null 2>&1
  case $? in
    0) return 0 ;;
    2) [ $(($(now_ms) - launched_ms)) -ge 1000 ] ;;
    *) return 1 ;;
  esac
}

# Waits for the demo's window on PATH; sets shown_ms.
wait_for_window() {
  if [ "$1" = xwayland ]; then
    wait_for 60 "the demo's X window" x_window_shown || return 1
  else
    wait_for 60 "the demo's window" native_window_shown || return 1
  fi
  shown_ms=$(now_ms)
  running "$demo_pid" || { echo "    the demo ended before it showed a window: $(cat "$desk_tmp/out" "$desk_tmp/err")"; return 1; }
  if [ "$1" = native ] && xwininfo -name "$caption" > /dev/null 2>&1; then
    echo "    SDL_VIDEODRIVER=wayland made an X window"
    return 1
  fi
}

x_fullscreen() {
  local id
  id=$(demo_x_window) && xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN
}

x_window_covers_screen() {
  [ "$(demo_x_geometry)" = "$(geometry -root)" ]
}

# Whether the demo's window is full screen (WANT yes) or not (no), as far
# as the path lets us tell; 2 where it cannot be told.
window_state_is() {
  local want=$1 path=$2
  if [ "$path" = xwayland ]; then
    if [ "$want" = yes ]; then x_fullscreen && x_window_covers_screen; else ! x_fullscreen; fi
  elif declare -F desktop_window_fullscreen > /dev/null; then
    if [ "$want" = yes ]; then desktop_window_fullscreen; else ! desktop_window_fullscreen; fi
  else
    return 2
  fi
}

windowed_and_whole() {
  window_state_is no "$1" && desktop_window_whole
}

# The window's title bar and every row of its picture in SHOT, where the
# adapter can tell.
title_bar_shown() {
  declare -F desktop_title_bar > /dev/null || return 0
  local told status
  told=$(desktop_title_bar "$1")
  status=$?
  case $status in
    0) echo "    the window shows its title bar: $told" ;;
    2) ;;
    *) run_fail "the window's title bar or picture is hidden: $told" ;;
  esac
}

# Alt+Enter to a window the desktop shows whole; sets window_told (no: the
# desktop tells no window state on this path).
to_window() {
  local path=$1
  window_told=yes
  desktop_alt_enter || { run_fail "Alt+Enter could not be pressed"; return; }
  window_state_is no "$path" > /dev/null 2>&1
  if [ $? -eq 2 ]; then
    window_told=no
    echo "    Alt+Enter: the desktop tells no window state on this path; only the fade's shots show full screen came back"
  elif wait_for 20 "a window after Alt+Enter" windowed_and_whole "$path" > /dev/null &&
    { [ "$shots" = no ] || take_shot "$desk_tmp/windowed.png"; } && windowed_and_whole "$path" > /dev/null; then
    # Whole again after a shot: a desktop may lay the window out more than
    # once on its way out of full screen.
    echo "    Alt+Enter gave a window shown whole: $(desktop_window_whole)"
    [ "$shots" = no ] || title_bar_shown "$desk_tmp/windowed.png"
  else
    run_fail "after Alt+Enter: $(desktop_window_whole)$([ "$path" = xwayland ] && echo ", X window $(demo_x_geometry)")"
  fi
}

# Alt+Enter again, back to full screen.
to_full_screen() {
  local path=$1
  desktop_alt_enter || { run_fail "Alt+Enter could not be pressed again"; return; }
  [ "$window_told" = yes ] || return 0
  if wait_for 20 "full screen after Alt+Enter again" window_state_is yes "$path" > /dev/null; then
    echo "    Alt+Enter again: full screen"
  else
    run_fail "Alt+Enter again did not give full screen back"
  fi
}

# window_area: the demo's window's client area (WxH+X+Y), empty where the
# desktop cannot tell: the adapter's, else through Xwayland the X window's
# (Xwayland's screen is the compositor's output). Reads the caller's path.
window_area() {
  if declare -F desktop_window_area > /dev/null; then
    desktop_window_area 2> /dev/null
  elif [ "$path" = xwayland ]; then
    demo_x_geometry 2> /dev/null
  fi
}

# window_pictures NAME [ENOUGH]: shots of the window while the logo rests
# (until ENOUGH says, as for shoot_stretch), to be judged
# (judge_window_pictures) against it scaled to the window's area, which
# must stay the same meanwhile. Adds NAME AREA to window_judgements.
window_pictures() {
  local name=$1 enough=${2:-} before after
  before=$(window_area)
  shoot_stretch "$desk_tmp/$name" "$(shots_from "${logo_rest[0]}")" "${logo_rest[1]}" "$enough"
  after=$(window_area)
  if [ -z "$before" ]; then
    echo "    $name: the desktop tells not where the window's picture is on this path; not judged"
  elif [ "$before" != "$after" ]; then
    run_fail "$name: the window's area changed while it was shot, from $before to $after"
  elif ! on_output "$after" "$desk_tmp/$name/1.png"; then
    run_fail "$name: the window's area $after reaches past the output, $(picture_size "$desk_tmp/$name/1.png")"
  else
    window_judgements+=("$name $after")
  fi
}

# on_output AREA SHOT: whether AREA (WxH+X+Y) lies on the shot (true when
# there is no shot: too few shots are told when they are judged).
on_output() {
  local size=${1%%+*} offset=${1#*+} output
  [ -f "$2" ] || return 0
  output=$(picture_size "$2")
  [ $((${offset%+*} + ${size%x*})) -le "${output%x*}" ] && [ $((${offset#*+} + ${size#*x})) -le "${output#*x}" ]
}

# Whether the shots in the folder of FILE hold two that fall wholly in the
# logo's rest.
two_in_rest() {
  awk -v f="${logo_rest[0]}" -v t="${logo_rest[1]}" '$2 >= f && $3 <= t { n++ } END { exit !(n >= 2) }' \
    "$(dirname "$1")/spans"
}

judge_window_pictures() {
  local judgement
  for judgement in "${window_judgements[@]}"; do
    judge_shots "${judgement% *}" "$(still_of "${stills[0]}")" "${logo_rest[@]}" any "${judgement#* }"
  done
}

resized_from() {
  [ "$(window_area)" != "$1" ] && desktop_window_whole
}

# resize_window AREA: the adapter changes the window's size as a viewer or
# a tiling desktop does: it must still be shown whole, with an area other
# than AREA. Status 2 where the adapter cannot on this path.
resize_window() {
  local before=$1 status
  desktop_resize > "$desk_tmp/resize.log" 2>&1
  status=$?
  [ "$status" -ne 2 ] || { echo "    not resized: $(cat "$desk_tmp/resize.log")"; return 2; }
  [ "$status" -eq 0 ] || { run_fail "no resize: $(cat "$desk_tmp/resize.log")"; return 1; }
  wait_for 20 "the window to take a new size" resized_from "$before" ||
    { run_fail "after the resize the window is $(window_area), was $before: $(desktop_window_whole)"; return 1; }
  echo "    $(cat "$desk_tmp/resize.log") $(desktop_window_whole)"
}

# judge_shots NAME STILL FROM TO RULE [AREA]: the shots in $desk_tmp/NAME
# whose whole span lies in FROM..TO; with RULE any, one of them must be the
# still (the logo comes to rest somewhere in its span), with all, each must.
# At least one must fall in the span, or there are too few to judge. With
# AREA (WxH+X+Y), that part of each shot is compared, the demo's window.
judge_shots() {
  local name=$1 still=$2 from=$3 to=$4 rule=$5 area=${6:-} file earliest latest result db seen=0 good=0 lowest=none
  while read -r file earliest latest; do
    awk -v e="$earliest" -v l="$latest" -v f="$from" -v t="$to" 'BEGIN { exit !(e >= f && l <= t) }' || continue
    seen=$((seen + 1))
    if [ -n "$area" ]; then
      result=$(compare_area "$file" "$still" "$area")
    else
      result=$(compare_shot "$file" "$still")
    fi
    db="${result% *}"
    awk -v d="$db" -v l="$lowest" 'BEGIN { exit !(l == "none" || d != "inf" && d + 0 < l + 0) }' && lowest=$db
    if matches "$db"; then
      good=$((good + 1))
    elif [ "$rule" = all ]; then
      run_fail "$name: the ${result#* } ${area:+window at $area}${area:-screen} at demo time $earliest to $latest s is not the capture's picture ($db dB)"
    fi
  done < "$desk_tmp/$name/spans"
  if [ "$seen" -eq 0 ]; then
    echo "    $name: of $(wc -l < "$desk_tmp/$name/spans") shots none fell wholly in $from to $to s"
    too_few_shots=1
    return
  fi
  local where=""
  [ -z "$area" ] || where=" in the window's $area"
  echo "    $name: $good of $seen shots in $from to $to s are the capture's picture$where (lowest luma PSNR $lowest dB)"
  [ "$good" -gt 0 ] || run_fail "$name: no shot is the capture's picture$where"
}

# Where each thread of PID waits, where gdb is installed.
show_stacks() {
  command -v gdb > /dev/null || return 0
  echo "    its threads:"
  timeout 60 gdb -p "$1" -batch -ex "thread apply all bt 12" 2> /dev/null | grep -E '^(Thread|#)' | sed 's/^/      /' | head -60
}

# A demo ended by a signal (STATUS above 128): the signal, and the stack of
# each of its threads from its core, where gdb is installed and the kernel
# wrote the core into the demo's folder; else where the kernel sends cores.
show_crash() {
  local status=$1 core
  [ "$status" -gt 128 ] || return 0
  run_fail "the demo was ended by SIG$(kill -l "$((status - 128))") (status $status); its standard error: $(head -c 300 "$desk_tmp/err")"
  core=$(find "$desk_tmp/play" -maxdepth 1 -name 'core*' -type f | head -1)
  if [ -z "$core" ]; then
    echo "    no core in its folder; the kernel's core pattern is $(cat /proc/sys/kernel/core_pattern)"
  elif command -v gdb > /dev/null; then
    echo "    from its core, the crashing thread, then every thread:"
    timeout 120 gdb -batch -ex "set print frame-arguments none" -ex "bt 20" -ex "thread apply all bt 12" \
      "$binary" "$core" 2> /dev/null | grep -E '^(Program terminated|Thread|#)' | cut -c 1-200 | sed 's/^/      /' |
      head -150
  else
    echo "    its core is $core (gdb is not installed to read it)"
  fi
}

# end_with_desktop: stops the compositor under the running demo, which must
# end within lost_ms of the compositor's end with status 1 and the message.
end_with_desktop() {
  local stop_ms gone_ms end_ms status waited=0
  rm -f "$desk_tmp/demo_end"
  (while running "$demo_pid"; do sleep 0.02; done; now_ms > "$desk_tmp/demo_end") &
  local watcher=$!
  stop_ms=$(now_ms)
  desktop_stop > /dev/null 2>&1
  gone_ms=$(now_ms)
  while [ ! -s "$desk_tmp/demo_end" ] && [ "$waited" -lt $((lost_ms + 3000)) ]; do
    sleep 0.05
    waited=$(($(now_ms) - gone_ms))
  done
  if [ ! -s "$desk_tmp/demo_end" ]; then
    run_fail "the demo still ran $((waited / 1000)) s after its desktop had ended (killed); its standard error: $(head -c 500 "$desk_tmp/err")"
    show_stacks "$demo_pid"
    kill -KILL "$demo_pid" 2> /dev/null
    wait "$demo_pid" 2> /dev/null
    wait "$watcher" 2> /dev/null
    return
  fi
  wait "$watcher" 2> /dev/null
  end_ms=$(cat "$desk_tmp/demo_end")
  wait "$demo_pid"
  status=$?
  local late=$((end_ms - gone_ms))
  echo "    desktop stopped: the compositor took $((gone_ms - stop_ms)) ms to end, the demo ended $((end_ms - stop_ms)) ms after the stop with status $status"
  [ "$late" -le "$lost_ms" ] || run_fail "the demo ended $late ms after its desktop, more than $lost_ms ms"
  show_crash "$status"
  [ "$status" -eq 1 ] || [ "$status" -gt 128 ] || run_fail "the demo ended with status $status, not 1"
  [ "$(cat "$desk_tmp/err")" = "$lost_message" ] ||
    run_fail "the demo did not say \"$lost_message\" alone (its standard error: $(head -c 300 "$desk_tmp/err"))"
}

start_desktop() {
  local started=$(($(now_ms)))
  desktop_start > "$desk_tmp/start.log" 2>&1
  local status=$?
  if [ "$status" -ne 0 ]; then
    [ "$status" -eq 77 ] || desktop_skip_reason="it did not start (status $status): $(tail -3 "$desk_tmp/start.log")"
    echo "    SKIPPED: ${desktop_skip_reason:-no reason given}"
    return 77
  fi
  echo "    the desktop was ready in $(($(now_ms) - started)) ms"
}

# The launch-relative time from which a shot can show no demo time before
# FROM: the demo's clock starts between its launch and its window.
shots_from() {
  awk -v t="$1" -v s=$((shown_ms - launched_ms + margin_ms)) 'BEGIN { printf "%.3f", t + s / 1000 }'
}

# long_run PATH: Alt+Enter to a window, whose pictures are judged while the
# logo rests, Alt+Enter back to full screen, whose pictures are judged while
# the fade is held, and the desktop's end. Where the adapter resizes the
# window, it does so once two shots have caught the logo at rest in the
# window as Alt+Enter gave it: the window's pictures are judged at both
# sizes.
long_run() {
  local path=$1 area window_judgements=() why
  start_desktop || return
  if declare -F desktop_cannot_shoot > /dev/null && why=$(desktop_cannot_shoot); then
    unshot_long_run "$path" "$why"
    return
  fi
  launch "$path"
  wait_for_window "$path" || { run_fail "no window"; return; }
  echo "    the window came $((shown_ms - launched_ms)) ms after the launch"
  to_window "$path"
  area=$(window_area)
  if [ -n "$area" ] && declare -F desktop_resize > /dev/null; then
    window_pictures logo two_in_rest
    resize_window "$area"
    case $? in
      0) window_pictures logo-resized ;;
      1) return ;;
    esac
  else
    window_pictures logo
  fi
  : > "$tmp/$run_desktop-long-$path.logo-shot"   # the short runs may start
  to_full_screen "$path"
  shoot_stretch "$desk_tmp/fade" "$(shots_from "${fade_held[0]}")" "${fade_held[1]}"
  # All judged once the desktop has ended: the demo ends by itself 30
  # seconds after the fade, sooner than many shots are judged on a busy
  # machine, and a resized window leaves no time to judge before its size
  # comes back.
  running "$demo_pid" || { wait "$demo_pid"; run_fail "the demo ended early, with status $?: $(cat "$desk_tmp/err")"; return; }
  end_with_desktop
  judge_window_pictures
  judge_shots fade "$(still_of "${stills[1]}")" "${fade_held[@]}" all
}

# unshot_long_run PATH WHY: where the desktop takes no screenshots (WHY),
# what the long run checks but the pictures: Alt+Enter to a window shown
# whole, back to full screen, and the desktop's end. Skipped for the
# pictures when all that holds.
unshot_long_run() {
  local path=$1 why=$2
  shots=no
  echo "    $why; the window's states are checked, not its pictures"
  launch "$path"
  wait_for_window "$path" || { run_fail "no window"; return; }
  echo "    the window came $((shown_ms - launched_ms)) ms after the launch"
  to_window "$path"
  : > "$tmp/$run_desktop-long-$path.logo-shot"
  to_full_screen "$path"
  end_with_desktop
  [ "$failed" -eq 0 ] || return
  echo "    SKIPPED: its pictures are not judged"
  return 77
}

# short_run PATH: a few seconds of play, then the desktop's end.
short_run() {
  local path=$1
  start_desktop || return
  launch "$path"
  wait_for_window "$path" || { run_fail "no window"; return; }
  wait_until_demo_time $(((shown_ms - launched_ms) / 1000 + short_play))
  end_with_desktop
}

# run_in_desktop NAME KIND PATH: one run in a subshell of its own.
run_in_desktop() {
  (
    run_desktop=$1
    desk_tmp="$(mktemp -d "$tmp/$1-$2-$3-XXXX")"
    failed=0
    too_few_shots=0
    shots=yes
    stalled_shots=0
    demo_pid=
    trap 'desktop_cleanup > /dev/null 2>&1; [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2> /dev/null' EXIT
    # shellcheck source=/dev/null
    source "$here/desktops/$1.sh"
    "${2}_run" "$3"
    [ $? -eq 77 ] && exit 77
    [ "$failed" -eq 0 ] && [ "$too_few_shots" -eq 1 ] && { echo "    SKIPPED: too few screenshots to judge"; exit 77; }
    exit "$failed"
  )
}

# --- the matrix ----------------------------------------------------------------

# check_desktop NAME: a first short run, which tells whether the desktop
# can be had at all; then its two long runs side by side, and the other
# short runs once the long runs have shot the logo, while they wait for the
# fade. An adapter that sets desktop_side_by_side=no (a desktop too heavy to
# shoot fast enough beside another of its kind) has its long runs one after
# the other, the short runs during the first.
check_desktop() {
  local name=$1 started path k status passed=0 failed=0 skipped=0 side_by_side
  local -A long_pid
  started=$(now_ms)
  echo "== $name"
  # shellcheck source=/dev/null
  side_by_side=$(source "$here/desktops/$name.sh" > /dev/null 2>&1; echo "${desktop_side_by_side:-yes}")
  short_run_of "$name" xwayland 1
  if [ "$status" -ne 77 ]; then
    start_long_run "$name" xwayland
    [ "$side_by_side" = no ] || start_long_run "$name" native
    for path in xwayland native; do
      [ -n "${long_pid[$path]:-}" ] && wait_for 300 "the long run through $path to shoot the logo" \
        logo_shot_or_ended "$name" "$path"
    done
    for k in $(seq 2 "$short_runs"); do
      short_run_of "$name" xwayland "$k"
    done
    short_run_of "$name" native 1
    end_long_run "$name" xwayland
    [ "$side_by_side" = no ] && start_long_run "$name" native
    end_long_run "$name" native
  fi
  local seconds=$((($(now_ms) - started) / 1000))
  echo "  $name: $passed runs passed, $failed failed, $skipped skipped, in ${seconds} s"
  desktop_summary+=("$name: $passed passed, $failed failed, $skipped skipped, ${seconds} s")
  [ "$skipped" -eq 0 ] || with_skips+=("$name")
  if [ "$failed" -gt 0 ]; then
    return 1
  elif [ "$passed" -eq 0 ]; then
    return 77
  fi
}

# start_long_run NAME PATH and end_long_run NAME PATH (which waits for it
# and tells how it went): long_pid is check_desktop's.
start_long_run() {
  run_in_desktop "$1" long "$2" > "$tmp/$1-long-$2.log" 2>&1 &
  long_pid[$2]=$!
}

end_long_run() {
  wait "${long_pid[$2]}"
  status=$?
  echo "  long run through $2:"
  cat "$tmp/$1-long-$2.log"
  tally "$status"
}

logo_shot_or_ended() {
  [ -e "$tmp/$1-long-$2.logo-shot" ] || ! running "${long_pid[$2]}"
}

# short_run_of NAME PATH K: the Kth short run on PATH; sets status.
short_run_of() {
  run_in_desktop "$1" short "$2" > "$tmp/$1-short.log" 2>&1
  status=$?
  echo "  short run $3 through $2:"
  cat "$tmp/$1-short.log"
  tally "$status"
}

tally() {
  case $1 in
    0) passed=$((passed + 1)) ;;
    77) skipped=$((skipped + 1)) ;;
    *) failed=$((failed + 1)) ;;
  esac
}

make_x11_socket_dir
make_stills
desktop_summary=()
any_failed=0
any_ran=0
with_skips=()
for desktop in "${desktops[@]}"; do
  if [ ! -f "$here/desktops/$desktop.sh" ]; then
    echo "== $desktop: SKIPPED, there is no adapter tests/desktops/$desktop.sh"
    desktop_summary+=("$desktop: skipped (no adapter)")
    continue
  fi
  check_desktop "$desktop"
  case $? in
    0) any_ran=1 ;;
    77) ;;
    *) any_ran=1; any_failed=1 ;;
  esac
done
echo "Summary:"
printf '  %s\n' "${desktop_summary[@]}"
[ "$any_failed" -eq 0 ] || exit 1
[ "$any_ran" -eq 1 ] || { echo "SKIPPED: no desktop could be had"; exit 77; }
echo "ok: the demo showed the capture's pictures, switched with Alt+Enter and ended with its desktop on ${desktops[*]}$(
  [ ${#with_skips[@]} -eq 0 ] || echo "; runs skipped (the reasons above) on ${with_skips[*]}")"
