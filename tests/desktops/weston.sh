# shellcheck shell=bash
# shellcheck disable=SC2154,SC2034  # desk_tmp, caption are the harness's; desktop_skip_reason is for it
# Weston for check_desktops.sh (sourced): its X11 back end (pixman) in a
# window of an Xvfb of its own, which gives it a seat with a keyboard (its
# headless back end has none, and SDL does not start on Wayland without
# one), with Xwayland inside. Screenshots through weston-screenshooter
# (allowed by --debug), keys typed into Weston's window on the Xvfb with
# xdotool as a keyboard would, and the demo's X window resized with xdotool.
# Through Xwayland its window manager's frames show the window's size; on
# native Wayland its scene graph (weston-debug, also allowed by --debug)
# shows where the window's surface is and whether it is full screen. The
# output is weston_size (check_weston.sh sets its own).

here_weston="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/desktops/session_support.sh
source "$here_weston/session_support.sh"

weston_size=${weston_size:-1280x720}
weston_shot_timeout=10   # seconds; the screenshooter has been seen to wait for ever on a loaded machine
weston_pid=

weston_xwayland_ready() {
  grep -q "xserver listening on display" "$desk_tmp/weston.log"
}

desktop_start() {
  local tool
  for tool in weston Xwayland Xvfb weston-screenshooter xdotool xwininfo; do
    command -v "$tool" > /dev/null ||
      { desktop_skip_reason="$tool is not installed (scripts/setup.sh installs the test packages)"; return 77; }
  done
  make_x11_socket_dir
  mkdir -m 700 "$desk_tmp/runtime"
  export XDG_RUNTIME_DIR="$desk_tmp/runtime"
  session_xvfb_start "$desk_tmp" "$weston_size" || { desktop_skip_reason=$session_xvfb_failure; return 77; }
  export WAYLAND_DISPLAY="kivurel-weston-$BASHPID"
  DISPLAY="$session_xvfb_display" weston --backend=x11-backend.so --use-pixman --width="${weston_size%x*}" --height="${weston_size#*x}" \
    --xwayland --debug --socket="$WAYLAND_DISPLAY" > "$desk_tmp/weston.log" 2>&1 &
  weston_pid=$!
  wait_for 60 "Weston's Xwayland" weston_xwayland_ready ||
    { desktop_skip_reason="Weston did not start: $(tail -3 "$desk_tmp/weston.log" | tr '\n' ' ')"; return 77; }
  export DISPLAY
  DISPLAY="$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$desk_tmp/weston.log" | head -1)"
  # Weston starts Xwayland for its first X client; started now, it does
  # not hold up the demo's window, whose coming bounds the demo's clock.
  wait_for 30 "Weston's Xwayland to answer" xwininfo -root ||
    { desktop_skip_reason="Weston's Xwayland did not start: $(tail -3 "$desk_tmp/weston.log" | tr '\n' ' ')"; return 77; }
}

desktop_screenshot() {
  local out=$1
  rm -rf "$desk_tmp/shot" && mkdir "$desk_tmp/shot"
  (cd "$desk_tmp/shot" && timeout "$weston_shot_timeout" weston-screenshooter > /dev/null 2>&1) || return
  mv "$desk_tmp"/shot/*.png "$out"
}

desktop_alt_enter() {
  session_xvfb_press "$(DISPLAY="$session_xvfb_display" xdotool search --class '^Weston Compositor$' | head -1)" alt+Return
}

# The demo's Wayland window in Weston's scene graph: "WxH+X+Y FULL", its
# surface's place on the output and whether Weston shows it full screen
# (yes: over a black background of its own); fails when there is none.
weston_native_window() {
  timeout 10 weston-debug scene-graph 2> /dev/null |
    awk -v title="top-level window '$caption'" '
      index($0, "role xdg_toplevel") && index($0, title) { view = 1; next }
      view && /position:/ { gsub(/[(),]/, " "); x = $2; y = $3; w = $5 - $2; h = $6 - $3; view = 0 }
      index($0, "black background surface for " title) { full = 1 }
      END { if (x == "") exit 1; printf "%dx%d+%d+%d %s\n", w, h, x, y, full ? "yes" : "no" }'
}

# On native Wayland: the window's surface lies on the output.
weston_native_window_whole() {
  local window w h x y
  window=$(weston_native_window) || { echo "Weston shows no window called \"$caption\""; return 1; }
  IFS='x+ ' read -r w h x y _ <<< "$window"
  echo "Weston shows the window's surface at ${window% *} on its $weston_size output$([ "${window#* }" = yes ] && echo ", full screen")"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "${weston_size%x*}" ] && [ $((y + h)) -le "${weston_size#*x}" ]
}

# Through Xwayland: the demo's X window inside the frame Weston's window
# manager put it in.
desktop_window_whole() {
  local client frame parent
  client=$(xwininfo -name "$caption" 2> /dev/null) || { weston_native_window_whole; return; }
  parent=$(xwininfo -children -name "$caption" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  frame=$(xwininfo -id "$parent")
  local cx cy cw ch fw fh
  cx=$(awk '/Relative upper-left X/ {print $NF}' <<< "$client")
  cy=$(awk '/Relative upper-left Y/ {print $NF}' <<< "$client")
  cw=$(awk '/Width:/ {print $NF}' <<< "$client")
  ch=$(awk '/Height:/ {print $NF}' <<< "$client")
  fw=$(awk '/Width:/ {print $NF}' <<< "$frame")
  fh=$(awk '/Height:/ {print $NF}' <<< "$frame")
  echo "Weston's frame is ${fw}x${fh}, the demo's X window ${cw}x${ch} at +$cx+$cy in it"
  [ $((cx + cw)) -le "$fw" ] && [ $((cy + ch)) -le "$fh" ]
}

# What the demo's window shows, on the output: the X window, else the
# Wayland window's surface.
desktop_window_area() {
  local window
  if xwininfo -name "$caption" > /dev/null 2>&1; then
    geometry -name "$caption"
  else
    window=$(weston_native_window) && echo "${window% *}"
  fi
}

desktop_window_fullscreen() {
  [ "$(weston_native_window | cut -d' ' -f2)" = yes ]
}

# Through Xwayland: the demo's window resized to 960x480, wider than the
# picture, as a viewer drags its corner (Weston's window manager takes the
# window's own request).
desktop_resize() {
  local window
  window=$(xwininfo -name "$caption" 2> /dev/null | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  # Only a pointer's drag resizes a Wayland window here (status 2).
  [ -n "$window" ] || { echo "no X window to resize on this path"; return 2; }
  xdotool windowsize "$window" 960 480 || return
  echo "the window was resized to 960x480:"
}

weston_gone() {
  ! running "$weston_pid" && [ -z "$(pgrep -P "$weston_pid")" ]
}

desktop_stop() {
  kill -TERM "$weston_pid" 2> /dev/null
  wait_for 30 "Weston and its Xwayland to end" weston_gone
}

desktop_cleanup() {
  local child
  for child in $(pgrep -P "$weston_pid" 2> /dev/null); do kill -KILL "$child"; done
  [ -n "$weston_pid" ] && kill -KILL "$weston_pid" 2> /dev/null
  [ -n "$session_xvfb_pid" ] && kill -KILL "$session_xvfb_pid" 2> /dev/null
  return 0
}
