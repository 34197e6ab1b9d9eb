# shellcheck shell=bash
# shellcheck disable=SC2154,SC2034  # here, tmp, desk_tmp, caption are the harness's; desktop_skip_reason is for it
# sway for check_desktops.sh (sourced): headless (wlroots' headless back end,
# pixman renderer) at 1280x720 with Xwayland, as a user of its own (sway
# refuses to run as root), screenshots through grim and keys through a
# virtual keyboard of our own (tests/desktops/virtual_keyboard.c), which
# lives for the whole session. The window brought beside the demo's is
# xclock's. The config is sway's defaults with the output's size, Xwayland
# started at once and xclock's workspace.

sway_user=kivurel-sway
sway_pid=
xwayland_pid=
keyboard_pid=

# The virtual keyboard client, built once per check from its source.
sway_build_keyboard() {
  local source="$here/desktops/virtual_keyboard.c" program="$tmp/virtual_keyboard"
  [ -x "$program" ] && return 0
  command -v cc > /dev/null && pkg-config --exists wayland-client xkbcommon || return 1
  # shellcheck disable=SC2046  # the flags are words
  cc -O2 -o "$program.$BASHPID" "$source" $(pkg-config --cflags --libs wayland-client xkbcommon) &&
    mv "$program.$BASHPID" "$program"
}

# Runs a command as sway's user, with the session's variables; the command
# takes the place of setpriv and env, so its pid is the one started.
sway_as_user() {
  exec setpriv --reuid="$sway_user" --regid="$sway_user" --init-groups \
    env -i HOME=/nonexistent PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" "$@"
}

sway_ipc() {
  swaymsg -s "$(echo "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)" "$@"
}

sway_outputs_ready() {
  sway_ipc -t get_outputs | jq -e '.[] | select(.rect.width == 1280 and .rect.height == 720)'
}

# Xwayland has started and sway's window manager runs on it (asked as
# sway's user, whom alone Xwayland lets in at first).
sway_xwayland_ready() {
  local display
  display=$(sed -n 's/.*Starting Xwayland on \(:[0-9]*\).*/\1/p' "$desk_tmp/sway.log" | head -1)
  [ -n "$display" ] && (sway_as_user DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK) | grep -q 'window id'
}

desktop_start() {
  local tool
  for tool in sway swaymsg grim jq setpriv xprop xhost xclock; do
    command -v "$tool" > /dev/null ||
      { desktop_skip_reason="$tool is not installed (scripts/setup.sh installs the test packages)"; return 77; }
  done
  sway_build_keyboard ||
    { desktop_skip_reason="the virtual keyboard does not build (cc, libwayland-dev and libxkbcommon-dev needed)"; return 77; }
  id "$sway_user" > /dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$sway_user" ||
    { desktop_skip_reason="no user of its own for sway (sway refuses root) and none can be made"; return 77; }
  make_x11_socket_dir
  chmod 711 "$desk_tmp"
  install -d -m 700 -o "$sway_user" "$desk_tmp/runtime"
  export XDG_RUNTIME_DIR="$desk_tmp/runtime"
  printf 'output HEADLESS-1 mode 1280x720\nxwayland force\nassign [class="XClock"] workspace 2\n' > "$desk_tmp/sway.config"
  chmod 644 "$desk_tmp/sway.config"
  (sway_as_user WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -d -c "$desk_tmp/sway.config") > "$desk_tmp/sway.log" 2>&1 &
  sway_pid=$!
  if ! wait_for 60 "sway's 1280x720 output" sway_outputs_ready || ! wait_for 60 "sway's Xwayland" sway_xwayland_ready; then
    desktop_skip_reason="sway did not start within a minute: $(grep -m 3 -E 'ERROR|rror' "$desk_tmp/sway.log" | tr '\n' ' ')"
    return 77
  fi
  export DISPLAY
  DISPLAY=$(sed -n 's/.*Starting Xwayland on \(:[0-9]*\).*/\1/p' "$desk_tmp/sway.log" | head -1)
  export WAYLAND_DISPLAY
  WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && echo wayland-[0-9])
  # sway does not wait for its Xwayland, so the session ends when both have.
  xwayland_pid=$(pgrep -u "$sway_user" -f "^Xwayland $DISPLAY " | head -1)
  # Xwayland lets in its own user only; the demo runs as root.
  (sway_as_user DISPLAY="$DISPLAY" xhost +si:localuser:root) > /dev/null
  # The keyboard is the seat's only one from before the demo's window is
  # focused to the end: see virtual_keyboard.c.
  mkfifo "$desk_tmp/keys"
  "$tmp/virtual_keyboard" < "$desk_tmp/keys" > "$desk_tmp/keyboard.out" 2>&1 &
  keyboard_pid=$!
  exec {sway_keys}> "$desk_tmp/keys"
  wait_for 10 "the virtual keyboard" grep -q ready "$desk_tmp/keyboard.out" ||
    { desktop_skip_reason="sway took no virtual keyboard: $(cat "$desk_tmp/keyboard.out")"; return 77; }
  # The window that desktop_resize brings beside the demo's, kept aside on
  # a workspace of its own meanwhile.
  xclock > /dev/null 2>&1 &
  sway_clock_pid=$!
}

desktop_screenshot() {
  timeout 10 grim -l 0 "$1"
}

keys_pressed_more_than() {
  [ "$(grep -c pressed "$desk_tmp/keyboard.out")" -gt "$1" ]
}

desktop_alt_enter() {
  local before
  before=$(grep -c pressed "$desk_tmp/keyboard.out")
  echo "Alt_L Return" >&"$sway_keys"
  wait_for 10 "the virtual keyboard to press Alt+Enter" keys_pressed_more_than "$before"
}

# The demo's window in sway's tree: its area (window_rect: the container
# less its borders and title) and what its client draws (geometry; for an
# X window, the window's own size).
sway_window() {
  sway_ipc -t get_tree | jq -c --arg name "$caption" \
    'first(.. | objects | select(.name? == $name and .pid != null)) |
       {area: "\(.window_rect.width)x\(.window_rect.height)", shell, type, fullscreen: .fullscreen_mode, id: .window,
        con: .id, tile: "\(.window_rect.width)x\(.window_rect.height)+\(.rect.x + .window_rect.x)+\(.rect.y + .window_rect.y)"}'
}

desktop_window_whole() {
  local window area client
  window=$(sway_window)
  if [ -z "$window" ]; then
    echo "sway shows no window called \"$caption\""
    return 1
  fi
  area=$(jq -r .area <<< "$window")
  if [ "$(jq -r .shell <<< "$window")" = xwayland ]; then
    client=$(geometry -id "$(jq -r .id <<< "$window")")
    client=${client%%+*}
  elif [ "$(jq -r .type <<< "$window")" = con ]; then
    # A tiled Wayland window is given its tile's size; the window geometry
    # SDL set at first stays as it was. What it shows is judged by its
    # pictures.
    echo "sway tiles the window at $area"
    return 0
  else
    client=$(sway_ipc -t get_tree | jq -r --arg name "$caption" \
      'first(.. | objects | select(.name? == $name and .pid != null)) | "\(.geometry.width)x\(.geometry.height)"')
  fi
  echo "sway gives the window $area, its client draws $client"
  [ "${client%x*}" -le "${area%x*}" ] && [ "${client#*x}" -le "${area#*x}" ]
}

# What the demo's window shows, on the output: the X window as X has it, or
# the Wayland window's area in its tile (its surface's window geometry
# keeps the size it first had, whatever it draws since).
desktop_window_area() {
  local window
  window=$(sway_window)
  [ -n "$window" ] || return 1
  if [ "$(jq -r .shell <<< "$window")" = xwayland ]; then
    geometry -id "$(jq -r .id <<< "$window")"
  else
    jq -r .tile <<< "$window"
  fi
}

# A second window beside the demo's: xclock, moved from its own workspace
# to the demo's, where sway splits the tile between the two.
desktop_resize() {
  wait_for 20 "xclock's window" eval "sway_ipc -t get_tree | jq -e '.. | objects | select(.class? == \"XClock\")'" ||
    return 1
  sway_ipc '[class="XClock"] move container to workspace 1' > /dev/null || return 1
  echo "xclock came beside it:"
}

desktop_window_fullscreen() {
  [ "$(sway_window | jq -r .fullscreen)" = 1 ]
}

desktop_stop() {
  [ -n "$sway_pid" ] || return 0
  kill -TERM "$sway_pid" 2> /dev/null
  wait_for 30 "sway and its Xwayland to end" sway_gone
}

sway_gone() {
  ! running "$sway_pid" && { [ -z "$xwayland_pid" ] || ! running "$xwayland_pid"; }
}

desktop_cleanup() {
  [ -n "${sway_clock_pid:-}" ] && kill "$sway_clock_pid" 2> /dev/null
  [ -n "${sway_keys:-}" ] && exec {sway_keys}>&-
  [ -n "$keyboard_pid" ] && kill "$keyboard_pid" 2> /dev/null
  [ -n "$sway_pid" ] && kill -KILL "$sway_pid" 2> /dev/null
  [ -n "$xwayland_pid" ] && kill -KILL "$xwayland_pid" 2> /dev/null
  return 0
}
