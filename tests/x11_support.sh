# shellcheck shell=bash
# Shell helpers for the checks that run in an X session (sourced).

# wait_for SECONDS WHAT COMMAND [ARG]...: until COMMAND succeeds; says what
# it gave up on after SECONDS.
wait_for() {
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  until "$@" > /dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "gave up waiting for $what"
      return 1
    fi
    sleep 0.1
  done
}

# shellcheck disable=SC2034  # read by the checks that source this
caption="Kivurel by velmo - velmo@velmo.invalid"

now_ms() { date +%s%3N; }

# What a desktop session makes before any X server starts (systemd-tmpfiles
# on a booted system): the folder of the X servers' sockets, open to every
# user and sticky. Without it Xwayland cannot listen and its compositor
# ends. Needs root where the folder is missing.
make_x11_socket_dir() {
  [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix 2> /dev/null
}

# WIDTHxHEIGHT+X+Y of a window as xwininfo reports it.
geometry() {
  xwininfo "$@" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
                       /Width:/ {w = $NF} /Height:/ {h = $NF} END {print w "x" h "+" x "+" y}'
}

# Whether PID is running (not gone, not a zombie waiting to be reaped).
running() {
  local state
  state="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)"
  [ -n "$state" ] && [ "$state" != Z ]
}

# Whether the demo's window is there, or PID, which should show it, has ended.
window_shown_or_gone() {
  ! running "$1" || xwininfo -name "$caption"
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

# The opening logo at rest, as the capture tool draws it, against what Xvfb
# shows. The demo's clock starts between its launch and its window's
# appearance, so the picture is shot again and again from the earliest
# moment the logo can be at rest to the latest, until it shows the still.
# shellcheck disable=SC2034  # read by the checks that source this
still_time=10        # seconds of demo time, the logo at rest
first_shot_ms=8000   # after the launch
last_shot_ms=12500   # after the window appeared
# Xvfb keeps the pixels as drawn, without the gamma of the window's colour
# map (0.8 here), which the still has: the same picture comes out near
# 29 dB, other pictures or this one cropped near 12 dB.
match_db=20

matches() {
  awk -v db="$1" -v min="$match_db" 'BEGIN { exit !(db == "inf" || db + 0 >= min) }'
}

# shoot_until_still PID STARTED_MS SHOWN_MS STILL SHOT XWD_ARG...: shoots the
# picture with xwd (XWD_ARG picks the window) into SHOT until it matches
# STILL or the time is up; the last luma PSNR ends up in shot_db. Fails when
# the demo PID has ended.
shoot_until_still() {
  local pid=$1 started=$2 shown=$3 still=$4 shot=$5
  shift 5
  while [ $(($(now_ms) - started)) -lt "$first_shot_ms" ]; do sleep 0.1; done
  shot_db=none
  while [ $(($(now_ms) - shown)) -le "$last_shot_ms" ]; do
    kill -0 "$pid" 2>/dev/null || return 1
    xwd -silent "$@" > "$shot"
    shot_db="$(luma_psnr "$shot" "$still")"
    matches "$shot_db" && return 0
  done
  return 1
}
