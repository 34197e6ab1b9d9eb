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
# in. Its binary carries a file capability, which a container refuses to
# execute: a plain copy then runs in its place.
here_kwin="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/desktops/session_support.sh
source "$here_kwin/session_support.sh"

kwin_size=1280x720
kwin_start_timeout=60   # seconds
kwin_pid=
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

desktop_start() {
  local tool program log="$desk_tmp/kwin.log"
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
  HOME="$desk_tmp/home" XDG_CACHE_HOME="$tmp/kwin-cache" KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$program" --virtual --xwayland --no-lockscreen --socket wayland-0 \
    --width "${kwin_size%x*}" --height "${kwin_size#*x}" "$desk_tmp/session.sh" > "$log" 2>&1 &
  kwin_pid=$!
  if ! wait_for "$kwin_start_timeout" "KWin's session with Xwayland" \
    eval "! running $kwin_pid || [ -f '$desk_tmp/session.env' ]" || ! running "$kwin_pid"; then
    desktop_skip_reason="KWin did not start within $kwin_start_timeout s: $(grep -v '^OpenGL\|^ ' "$log" | tail -3 |
      tr '\n' ' ')"
    return 77
  fi
  export WAYLAND_DISPLAY=wayland-0 DISPLAY
  DISPLAY="$(sed -n 's/^DISPLAY=//p' "$desk_tmp/session.env")"
  unset XAUTHORITY   # KWin's Xwayland lets every local client in
  wait_for 10 "KWin to manage its Xwayland" eval "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    return
  kwin_helpers_start
}

kwin_helpers_start() {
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
# OpenGL: KWin 6's virtual back end does so on a DRM render node alone,
# 5.27's with Mesa's software renderer too.
desktop_cannot_shoot() {
  gdbus introspect --session -d org.kde.KWin -o /org/kde/KWin/ScreenShot2 2> /dev/null |
    grep -q "interface org.kde.KWin.ScreenShot2 " && return 1
  echo "KWin offers no screenshots (org.kde.KWin.ScreenShot2): it composites without OpenGL, which its" \
    "virtual back end has only on a DRM render node ($(ls /dev/dri/renderD* 2> /dev/null || echo "none here"))"
}

desktop_screenshot() {
  local answer
  answer=$(session_helper_ask shooter 20 "$(realpath -m "$1")") || return
  [ "$answer" = shot ] || { echo "$answer"; return 1; }
}

desktop_alt_enter() {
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
  session_kill "$kwin_pid" "${kwin_helper_pids[@]}" "$kwin_bus_pid"
}
