# shellcheck shell=bash
# shellcheck disable=SC2154,SC2034  # tmp, desk_tmp, caption are the harness's; desktop_skip_reason is for it
# KWin 5.27 or 6 (KDE Plasma's compositor) for check_desktops.sh (sourced): its
# virtual back end at 1280x720 with Xwayland, on a session bus of its own.
# The screenshot comes from its ScreenShot2 D-Bus interface, which writes
# raw pixels to a file descriptor the caller passes (gjs passes it), the
# keys from its fake-input protocol (tests/desktops/kwin_fake_key.c, one
# device for the whole session), the window's geometry from a KWin script
# loaded over D-Bus, which prints into KWin's log. KWin lets only Plasma's
# own programs use the first two; the two variables below let the check
# in. Where KWin offers no screenshots there, it runs on its X11 back end
# instead, as Weston does, shot and typed into on its Xvfb. Its binary
# carries a file capability, which a container refuses to execute: a plain
# copy then runs in its place.
here_kwin="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/desktops/session_support.sh
source "$here_kwin/session_support.sh"

kwin_size=1280x720
kwin_start_timeout=60   # seconds
kwin_pid=
kwin_backend=
kwin_bus_pid=
kwin_helper_pids=()

# The fake-input client, built once per check from its source and the
# protocol's description (plasma-wayland-protocols).
kwin_build_keyboard() {
  local program="$tmp/kwin_fake_key" xml=/usr/share/plasma-wayland-protocols/fake-input.xml build
  [ -x "$program" ] && return 0
  [ -f "$xml" ] && command -v cc wayland-scanner > /dev/null && pkg-config --exists wayland-client || return 1
  build="$(mktemp -d "$tmp/kwin_fake_key.XXXX")"
  wayland-scanner client-header "$xml" "$build/fake-input-client-protocol.h" &&
    wayland-scanner private-code "$xml" "$build/fake-input-protocol.c" || return
  # shellcheck disable=SC2046  # the flags are words
  cc -std=c11 -O2 -Wall -Wextra -I"$build" -o "$build/kwin_fake_key" "$here_kwin/kwin_fake_key.c" \
    "$build/fake-input-protocol.c" $(pkg-config --cflags --libs wayland-client) &&
    mv "$build/kwin_fake_key" "$program"
}

# The program to start: kwin_wayland itself, or a copy without its file
# capability where that cannot be executed.
kwin_program() {
  if kwin_wayland --help > /dev/null 2>&1; then
    echo kwin_wayland
    return
  fi
  [ -x "$tmp/kwin_wayland" ] || { cp "$(command -v kwin_wayland)" "$tmp/kwin_wayland.$BASHPID" &&
    mv "$tmp/kwin_wayland.$BASHPID" "$tmp/kwin_wayland"; } || return 1
  echo "$tmp/kwin_wayland"
}

# KWin's back end: its virtual one where it offers screenshots there (5.27
# composites with Mesa's software renderer; KWin 6 with OpenGL only on a
# DRM render node, else with QPainter and no screenshots), else its X11
# one, whose output is a window on an Xvfb of its own, shot from there.
# The first run of the check finds out; the runs after it start on what it
# chose.
kwin_backend_choice() {
  cat "$tmp/kwin.backend" 2> /dev/null
}

kwin_offers_screenshots() {
  gdbus introspect --session -d org.kde.KWin -o /org/kde/KWin/ScreenShot2 2> /dev/null |
    grep -q "interface org.kde.KWin.ScreenShot2 "
}

# kwin_launch PROGRAM virtual|x11: KWin with Xwayland, until its session
# has started (status 77 with desktop_skip_reason when it has not).
kwin_launch() {
  local program=$1 backend=$2 log="$desk_tmp/kwin.log" options=(--virtual)
  rm -f "$desk_tmp/session.env"
  if [ "$backend" = x11 ]; then
    session_xvfb_start "$desk_tmp" "$kwin_size" || { desktop_skip_reason=$session_xvfb_failure; return 77; }
    options=(--x11-display "$session_xvfb_display")
  fi
  HOME="$desk_tmp/home" XDG_CACHE_HOME="$tmp/kwin-cache" KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$program" "${options[@]}" --xwayland --no-lockscreen --socket wayland-0 \
    --width "${kwin_size%x*}" --height "${kwin_size#*x}" "$desk_tmp/session.sh" > "$log" 2>&1 &
  kwin_pid=$!
  if ! wait_for "$kwin_start_timeout" "KWin's session with Xwayland" \
    eval "! running $kwin_pid || [ -f '$desk_tmp/session.env' ]" || ! running "$kwin_pid"; then
    desktop_skip_reason="KWin on its $backend back end did not start within $kwin_start_timeout s: \
$(grep -v '^OpenGL\|^ ' "$log" | tail -3 | tr '\n' ' ')"
    return 77
  fi
}

# The X11 back end's window on its Xvfb, the one window there.
kwin_output_window() {
  DISPLAY="$session_xvfb_display" xwininfo -root -children | awk '$1 ~ /^0x/ { print $1; exit }'
}

desktop_start() {
  local tool program backend
  for tool in kwin_wayland Xwayland dbus-daemon gdbus gjs xprop; do
    command -v "$tool" > /dev/null ||
      { desktop_skip_reason="$tool is not installed (scripts/setup.sh installs the test packages)"; return 77; }
  done
  kwin_build_keyboard || { desktop_skip_reason="KWin's keyboard client does not build (cc, libwayland-dev and \
plasma-wayland-protocols needed)"; return 77; }
  program="$(kwin_program)" || { desktop_skip_reason="kwin_wayland cannot be executed, nor a copy of it"; return 77; }
  make_x11_socket_dir
  mkdir -p "$desk_tmp/home" && mkdir -m 700 "$desk_tmp/runtime" || return
  session_bus_start "$desk_tmp" session || return
  kwin_bus_pid=$session_bus_pid
  export DBUS_SESSION_BUS_ADDRESS="$session_bus_address" XDG_RUNTIME_DIR="$desk_tmp/runtime"
  # KWin starts the session's programs once its Xwayland is up, with the
  # session's variables: this one writes them down.
  printf '#!/bin/sh\nenv > "%s.part" && mv "%s.part" "%s"\n' "$desk_tmp/session.env" "$desk_tmp/session.env" \
    "$desk_tmp/session.env" > "$desk_tmp/session.sh"
  chmod +x "$desk_tmp/session.sh"
  backend=$(kwin_backend_choice)
  kwin_launch "$program" "${backend:-virtual}" || return
  if [ -z "$backend" ]; then
    backend=virtual
    if ! kwin_offers_screenshots && command -v Xvfb xwd xdotool xwininfo > /dev/null; then
      session_end "$kwin_pid"
      backend=x11
      kwin_launch "$program" x11 || return
    fi
    echo "$backend" > "$tmp/kwin.backend.$BASHPID" && mv "$tmp/kwin.backend.$BASHPID" "$tmp/kwin.backend"
  fi
  kwin_backend=$backend
  export WAYLAND_DISPLAY=wayland-0 DISPLAY
  DISPLAY="$(sed -n 's/^DISPLAY=//p' "$desk_tmp/session.env")"
  unset XAUTHORITY   # KWin's Xwayland lets every local client in
  wait_for 10 "KWin to manage its Xwayland" eval "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    return
  kwin_helpers_start
}

# On the virtual back end: a keyboard of KWin's fake input and the
# ScreenShot2 shooter; the X11 back end has the Xvfb's.
kwin_helpers_start() {
  [ "$kwin_backend" = virtual ] || return 0
  session_helper_launch keyboard "$tmp/kwin_fake_key" || return
  kwin_helper_pids+=("$session_helper_pid")
  session_helper_launch shooter gjs -c "$kwin_shooter_gjs" || return
  kwin_helper_pids+=("$session_helper_pid")
  session_helper_ready keyboard && session_helper_ready shooter
}

# The screenshooter: "ready", then for each FILE on standard input the
# whole screen into FILE (PNG) and "shot" (or "failed: WHY"). ScreenShot2
# answers with the picture's size and format and writes the raw pixels to
# the file descriptor it was given (QImage's 32-bit formats: B, G, R, A in
# memory); gjs passes it the descriptor and makes the PNG.
read -r -d '' kwin_shooter_gjs << 'EOF'
imports.gi.versions.GdkPixbuf = '2.0';
const { GdkPixbuf, Gio, GLib } = imports.gi;

function capture(raw) {
    const out = raw.replace(null, false, Gio.FileCreateFlags.NONE, null);
    const fds = new Gio.UnixFDList();
    fds.append(out.get_fd());
    const [reply] = Gio.DBus.session.call_with_unix_fd_list_sync('org.kde.KWin', '/org/kde/KWin/ScreenShot2',
        'org.kde.KWin.ScreenShot2', 'CaptureWorkspace', new GLib.Variant('(a{sv}h)', [{}, 0]),
        new GLib.VariantType('(a{sv})'), Gio.DBusCallFlags.NONE, 10000, fds, null);
    out.close(null);
    return reply.recursiveUnpack()[0];
}

// KWin may still be writing the pixels when it has answered.
function pixels(raw, size) {
    const deadline = GLib.get_monotonic_time() + 10 * 1000 * 1000;
    while (raw.query_info('standard::size', Gio.FileQueryInfoFlags.NONE, null).get_size() < size) {
        if (GLib.get_monotonic_time() > deadline)
            throw new Error('KWin did not write the pixels within 10 s');
        GLib.usleep(5000);
    }
    return raw.load_contents(null)[1];
}

function shoot(file) {
    const raw = Gio.File.new_for_path(`${file}.raw`);
    const { type, width, height, stride, format } = capture(raw);
    if (type !== 'raw' || ![4, 5, 6].includes(format))   // RGB32, ARGB32, ARGB32 premultiplied
        throw new Error(`the picture came as ${type} in format ${format}`);
    const bgra = pixels(raw, stride * height);
    raw.delete(null);
    const rgb = new Uint8Array(width * height * 3);
    for (let y = 0; y < height; y++) {
        for (let x = 0, from = y * stride, to = y * width * 3; x < width; x++, from += 4, to += 3) {
            rgb[to] = bgra[from + 2];
            rgb[to + 1] = bgra[from + 1];
            rgb[to + 2] = bgra[from];
        }
    }
    GdkPixbuf.Pixbuf.new_from_bytes(new GLib.Bytes(rgb), GdkPixbuf.Colorspace.RGB, false, 8, width, height,
        width * 3).savev(file, 'png', ['compression'], ['1']);
}

print('ready');
const input = new Gio.DataInputStream({ base_stream: new Gio.UnixInputStream({ fd: 0 }) });
let line;
while (([line] = input.read_line_utf8(null)) && line !== null) {
    try {
        shoot(line);
        print('shot');
    } catch (e) {
        print(`failed: ${e.message}`);
    }
}
EOF

# KWin's screenshots are an effect it loads only when it composites with
# OpenGL; without them the X11 back end's window shows its output.
desktop_cannot_shoot() {
  [ "$kwin_backend" = x11 ] || kwin_offers_screenshots && return 1
  echo "KWin offers no screenshots (org.kde.KWin.ScreenShot2): it composites without OpenGL, which its" \
    "virtual back end has only on a DRM render node ($(ls /dev/dri/renderD* 2> /dev/null || echo "none here")), and" \
    "Xvfb, xwd, xdotool or xwininfo for its X11 back end are missing"
}

desktop_screenshot() {
  local answer
  if [ "$kwin_backend" = x11 ]; then
    session_xvfb_shoot "$(kwin_output_window)" "$1"
    return
  fi
  answer=$(session_helper_ask shooter 20 "$(realpath -m "$1")") || return
  [ "$answer" = shot ] || { echo "$answer"; return 1; }
}

desktop_alt_enter() {
  if [ "$kwin_backend" = x11 ]; then
    session_xvfb_press "$(kwin_output_window)" alt+Return
    return
  fi
  [ "$(session_helper_ask keyboard 10 "56 28")" = pressed ]   # Left Alt, Enter
}

# The D-Bus object of the script KWin loaded as ID: KWin 6 keeps it under
# /Scripting, KWin 5 at the root; what the running KWin shows is taken.
kwin_script_path() {
  if gdbus introspect --session -d org.kde.KWin -o /Scripting | grep -q "^ *node Script$1 "; then
    echo "/Scripting/Script$1"
  else
    echo "/$1"
  fi
}

# The demo's windows as KWin has them, one a line: "FRAME BUFFER FULLSCREEN",
# the sizes as WxH: the frame is the area KWin gives the window, the buffer
# what its client draws.
kwin_windows() {
  local name="kivurel-query-${EPOCHREALTIME/./}" id
  cat > "$desk_tmp/$name.js" << EOF
// KWin 6 lists windows, KWin 5 clients.
for (const window of (workspace.windowList || workspace.clientList).call(workspace)) {
    if (window.caption !== $(printf '"%s"' "$caption"))
        continue;
    const frame = window.frameGeometry, buffer = window.bufferGeometry;
    print("$name " + frame.width + "x" + frame.height + " " + buffer.width + "x" + buffer.height + " " +
          window.fullScreen);
}
print("$name end");
EOF
  id=$(gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.loadScript \
    "$desk_tmp/$name.js" "$name" | tr -dc 0-9-) && [ "${id:--1}" -ge 0 ] || return
  gdbus call --session -d org.kde.KWin -o "$(kwin_script_path "$id")" -m org.kde.kwin.Script.run > /dev/null || return
  wait_for 10 "KWin to run its script" grep -q "$name end" "$desk_tmp/kwin.log"
  gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.unloadScript "$name" > /dev/null
  sed -n "s/^js: $name \([0-9].*\)/\1/p" "$desk_tmp/kwin.log"
}

desktop_window_whole() {
  local frame buffer
  read -r frame buffer _ < <(kwin_windows)
  [ -n "$frame" ] || { echo "KWin has no window titled \"$caption\""; return 1; }
  echo "KWin gives the window $frame; its client draws $buffer"
  [ "${frame%x*}" -ge "${buffer%x*}" ] && [ "${frame#*x}" -ge "${buffer#*x}" ]
}

desktop_window_fullscreen() {
  local fullscreen
  read -r _ _ fullscreen < <(kwin_windows)
  [ "$fullscreen" = true ]
}

# Ends KWin as at the end of a session (it takes its Xwayland with it),
# then the helpers and the bus.
desktop_stop() {
  local pid
  [ -n "$kwin_pid" ] && session_end "$kwin_pid"
  kwin_pid=
  for pid in "${kwin_helper_pids[@]}" $kwin_bus_pid; do
    kill -TERM "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
  done
  kwin_helper_pids=()
  kwin_bus_pid=
  unset DBUS_SESSION_BUS_ADDRESS
}

desktop_cleanup() {
  session_kill "$kwin_pid" "${kwin_helper_pids[@]}" "$kwin_bus_pid" "$session_xvfb_pid"
}
