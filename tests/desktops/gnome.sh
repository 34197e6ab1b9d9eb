# shellcheck shell=bash
# shellcheck disable=SC2154,SC2034  # tmp, desk_tmp, caption are the harness's; desktop_skip_reason is for it
# GNOME Shell 43 or 48 (mutter), headless with a virtual monitor and Xwayland, for
# tests/check_desktops.sh (sourced; the functions are the harness's, which
# describes them). It runs as a login would start it: its own session bus
# and a system bus (it aborts without one), a runtime folder, the overview
# it opens at start closed again. Everything it is asked goes through its
# own D-Bus interfaces, by gjs, since GNOME answers some only to callers that
# own a name on its list: the screenshot (org.gnome.Shell.Screenshot, as
# GNOME Screenshot), the keys (org.gnome.Mutter.RemoteDesktop, one keyboard
# for the whole run) and the window's size (org.gnome.Shell.Introspect, as
# the desktop portal). As root it would show a banner about privileged
# users over everything, for as long as nobody touches a key: banners are
# off in its settings.
here_gnome="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/desktops/session_support.sh
source "$here_gnome/session_support.sh"

gnome_size=1280x720
# Two GNOME sessions side by side, each with the demo full screen, answer a
# screenshot in 5 to 7 s on two cores: too few fall in the fade's four
# seconds. Its long runs go one after the other.
desktop_side_by_side=no
gnome_start_timeout=60   # seconds; a cold start on a busy machine takes several
gnome_shell_pid=
gnome_bus_pids=()
gnome_helper_pids=()

# The D-Bus calls: gjs -c "$gnome_gjs" COMMAND ARG...
#   shooter SCRATCH   pictures for as long as it runs: "ready", then for
#                     each line "screen FILE" on standard input the whole
#                     screen into FILE (PNG), for "window FILE" the focused
#                     window as its client draws it; "shot" or "failed: WHY"
#   keyboard          one keyboard for as long as it runs: "ready" once it
#                     types; each line of keysym names on standard input is
#                     pressed in order, released in reverse, then "pressed"
#   windows TITLE     "CLIENT_TYPE WxH FOCUSED" of each window of that title
#                     (0 Wayland, 1 X11; the size of its frame; true or false)
read -r -d '' gnome_gjs << 'EOF'
imports.gi.versions.Gdk = '3.0';
const { Gdk, Gio, GLib } = imports.gi;
const bus = Gio.DBus.session;

function call(dest, path, iface, method, args, replyType) {
    return bus.call_sync(dest, path, iface, method, args,
        replyType ? new GLib.VariantType(replyType) : null, Gio.DBusCallFlags.NONE, 10000, null);
}

// GNOME answers only the owners of the names on its lists.
function own(name) {
    const [result] = call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
        'RequestName', new GLib.Variant('(su)', [name, 4]), '(u)').deep_unpack();
    if (result !== 1)
        throw new Error(`could not own ${name} (${result})`);
}

// Each request is a line on standard input, answered by a line; between
// requests, idle() (if given) runs every `every` milliseconds.
function serve(answer, idle, every) {
    const loop = new GLib.MainLoop(null, false);
    const input = new Gio.DataInputStream({ base_stream: new Gio.UnixInputStream({ fd: 0 }) });
    const next = () => input.read_line_async(GLib.PRIORITY_DEFAULT, null, (stream, result) => {
        const [line] = stream.read_line_finish_utf8(result);
        if (line === null)
            return loop.quit();
        print(answer(line));
        return next();
    });
    if (idle)
        GLib.timeout_add(GLib.PRIORITY_LOW, every, () => idle() || GLib.SOURCE_CONTINUE);
    print('ready');
    next();
    loop.run();
}

function picture(method, args) {
    const [done] = call('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot', 'org.gnome.Shell.Screenshot',
        method, args, '(bs)').deep_unpack();
    if (!done)
        throw new Error('GNOME Shell took no picture');
}

// "screen FILE": the whole screen; "window FILE": the focused window as its
// client draws it. While a program draws full screen, GNOME's first picture
// after a pause takes seconds (2.5 s after 2 s, with the demo), the next
// tenths; a picture of one pixel every 0.3 s keeps every one quick.
function shooter(scratch) {
    own('org.gnome.Screenshot');
    const answer = line => {
        const [, what, file] = line.match(/^(screen|window) (.*)$/) || [];
        try {
            if (what === 'window')
                picture('ScreenshotWindow', new GLib.Variant('(bbbs)', [true, false, false, file]));
            else
                picture('Screenshot', new GLib.Variant('(bbs)', [false, false, file]));
            return 'shot';
        } catch (e) {
            return `failed: ${e.message}`;
        }
    };
    const keepQuick = () => {
        try {
            picture('ScreenshotArea', new GLib.Variant('(iiiibs)', [0, 0, 1, 1, false, scratch]));
        } catch (e) {
            printerr(`the one-pixel picture failed: ${e.message}`);
        }
    };
    serve(answer, keepQuick, 300);
}

function keyboard() {
    const desk = 'org.gnome.Mutter.RemoteDesktop';
    const [session] = call(desk, '/org/gnome/Mutter/RemoteDesktop', desk, 'CreateSession', null,
        '(o)').deep_unpack();
    const key = (sym, down) => call(desk, session, `${desk}.Session`, 'NotifyKeyboardKeysym',
        new GLib.Variant('(ub)', [sym, down]), null);
    call(desk, session, `${desk}.Session`, 'Start', null, null);
    serve(line => {
        const syms = line.split(/\s+/).filter(s => s).map(name => Gdk.keyval_from_name(name));
        syms.forEach(sym => key(sym, true));
        syms.reverse().forEach(sym => key(sym, false));
        return 'pressed';
    });
}

function windows(title) {
    own('org.freedesktop.impl.portal.desktop.gnome');
    const [list] = call('org.gnome.Shell.Introspect', '/org/gnome/Shell/Introspect',
        'org.gnome.Shell.Introspect', 'GetWindows', null, '(a{ta{sv}})').recursiveUnpack();
    for (const window of Object.values(list)) {
        if (window.title === title)
            print(`${window['client-type']} ${window.width}x${window.height} ${window['has-focus']}`);
    }
}

const [command, ...args] = ARGV;
({ shooter, keyboard, windows })[command](...args);
EOF

gnome_skip() {
  desktop_skip_reason="$*"
  return 77
}

gnome_shell_value() {
  gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.freedesktop.DBus.Properties.Get \
    org.gnome.Shell "$1" 2> /dev/null
}

desktop_start() {
  local tool dir="$desk_tmp" log
  for tool in gnome-shell Xwayland dbus-daemon gdbus gjs xwininfo; do
    command -v "$tool" > /dev/null || gnome_skip "$tool is not installed (scripts/setup.sh installs the test packages)" ||
      return
  done
  mkdir -p "$dir/home/.config/glib-2.0/settings" && mkdir -m 700 "$dir/runtime" || return
  log="$dir/gnome-shell.log"
  make_x11_socket_dir
  session_bus_start "$dir" system || gnome_skip "GNOME needs a system bus: $(tail -1 "$dir/system.log")" || return
  gnome_bus_pids+=("$session_bus_pid")
  export DBUS_SYSTEM_BUS_ADDRESS="$session_bus_address"
  session_bus_start "$dir" session || gnome_skip "GNOME needs a session bus: $(tail -1 "$dir/session.log")" || return
  gnome_bus_pids+=("$session_bus_pid")
  export DBUS_SESSION_BUS_ADDRESS="$session_bus_address" XDG_RUNTIME_DIR="$dir/runtime"
  # A home of its own for each run; the caches (Mesa's compiled shaders)
  # are the check's, so only its first start compiles them.
  printf '[org/gnome/desktop/notifications]\nshow-banners=false\n' > "$dir/home/.config/glib-2.0/settings/keyfile"
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$tmp/gnome-cache" GSETTINGS_BACKEND=keyfile \
    gnome-shell --headless --wayland --virtual-monitor "$gnome_size" > "$log" 2>&1 &
  gnome_shell_pid=$!
  # It opens the overview once its start-up has run (its log names its
  # Wayland socket and X display by then); a viewer closes it to start a
  # program from a terminal.
  wait_for "$gnome_start_timeout" "GNOME Shell to open its overview" \
    eval "! running $gnome_shell_pid || gnome_shell_value OverviewActive | grep -q true" &&
    running "$gnome_shell_pid" ||
    gnome_skip "GNOME Shell did not start within $gnome_start_timeout s: $(grep -v '^ *$' "$log" | tail -3 | tr '\n' ' ')" ||
    return
  gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.freedesktop.DBus.Properties.Set \
    org.gnome.Shell OverviewActive '<false>' > /dev/null || return
  wait_for 10 "GNOME Shell to close its overview" eval "gnome_shell_value OverviewActive | grep -q false" || return
  WAYLAND_DISPLAY="$(sed -n "s/.*Using Wayland display name '\([^']*\)'.*/\1/p" "$log" | head -1)"
  DISPLAY="$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$log" | head -1)"
  XAUTHORITY="$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -1)"
  export WAYLAND_DISPLAY DISPLAY XAUTHORITY
  wait_for 10 "GNOME's Xwayland on $DISPLAY" xwininfo -root || return
  gnome_helpers_start
}

# The keyboard lives from the start to the end, as a real one: one that came
# for a single press would come while the demo has the focus. Its first key
# does not reach an X client that has the focus then (the first Alt+Enter
# was lost every time), so it types a Shift before the demo starts, as a
# viewer typing its command has. The screenshooter owns its name for the
# whole session too, and asks at once.
gnome_helpers_start() {
  session_helper_launch keyboard gjs -c "$gnome_gjs" keyboard || return
  gnome_helper_pids+=("$session_helper_pid")
  session_helper_launch shooter gjs -c "$gnome_gjs" shooter "$desk_tmp/one-pixel.png" || return
  gnome_helper_pids+=("$session_helper_pid")
  session_helper_ready keyboard && [ "$(session_helper_ask keyboard 10 Shift_L)" = pressed ] &&
    session_helper_ready shooter
}

desktop_screenshot() {
  local answer
  answer=$(session_helper_ask shooter 20 "screen $(realpath -m "$1")") || return
  [ "$answer" = shot ] || { echo "$answer"; return 1; }
}

desktop_alt_enter() {
  [ "$(session_helper_ask keyboard 10 "Alt_L Return")" = pressed ]
}

# The size of what the demo's client draws: on X, its window's; on Wayland,
# the picture GNOME takes of the focused window (GNOME tells no more).
gnome_drawn_size() {
  local type=$1 focused=$2 picture="$desk_tmp/window.png"
  if [ "$type" = 1 ]; then
    demo_x_geometry | sed 's/+.*//'
  elif [ "$focused" = true ] && [ "$(session_helper_ask shooter 20 "window $picture")" = shot ]; then
    ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$picture"
  fi
}

# GNOME's side is the frame it gives the window.
desktop_window_whole() {
  local type frame focused drawn
  read -r type frame focused < <(gjs -c "$gnome_gjs" windows "$caption")
  [ -n "$type" ] || { echo "GNOME Shell has no window titled \"$caption\""; return 1; }
  drawn="$(gnome_drawn_size "$type" "$focused")"
  [ -n "$drawn" ] || { echo "GNOME gives the window $frame; what its client draws is unknown (focused: $focused)"; return 1; }
  echo "GNOME gives the window $frame; its client draws $drawn"
  [ "${frame%x*}" -ge "${drawn%x*}" ] && [ "${frame#*x}" -ge "${drawn#*x}" ]
}

# The rows of SHOT (a PNG of the screen) where a band of libdecor's title
# bar colour (its cairo plugin's, 8,7,6 for the focused window) spans WIDTH
# pixels, give or take two: "TOP BOTTOM LEFT RIGHT", the last such band.
gnome_title_bar_rows() {
  local size
  size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$1") || return
  ffmpeg -v error -nostdin -i "$1" -vf format=rgb24 -f rawvideo - | od -An -v -tu1 -w$((${size%x*} * 3)) |
    awk -v want="$2" '
      function near(v, c) { return v >= c - 2 && v <= c + 2 }
      BEGIN { top = -1 }
      {
        n = 0; lo = -1
        for (i = 1; i <= NF; i += 3)
          if (near($i, 8) && near($(i + 1), 7) && near($(i + 2), 6)) { n++; x = (i - 1) / 3; if (lo < 0) lo = x; hi = x }
        if (n >= want / 2 && hi - lo + 1 >= want - 2 && hi - lo + 1 <= want + 2) {
          if (top < 0 || NR - 1 != last + 1) { top = NR - 1; left = lo; right = hi }
          last = NR - 1
        }
      }
      END { if (top >= 0) print top, last, left, right }'
}

# On native Wayland GNOME draws no title bars: SDL draws one through libdecor
# (with its cairo plugin). SHOT, the screen with the window after Alt+Enter,
# must show that bar, as wide as what the client draws and as high as GNOME's
# frame is beyond it, and below it every row the client draws, on screen
# (a window put at the top left corner has its bar and first rows under the
# top bar). Status 2 through Xwayland, where GNOME draws the frame itself.
desktop_title_bar() {
  local shot=$1 type frame focused drawn bar top bottom left right
  read -r type frame focused < <(gjs -c "$gnome_gjs" windows "$caption")
  [ "$type" = 0 ] || { echo "not a Wayland window: GNOME draws its frame"; return 2; }
  drawn="$(gnome_drawn_size "$type" "$focused")"
  [ -n "$drawn" ] || { echo "what the client draws is unknown (focused: $focused)"; return 1; }
  bar=$(gnome_title_bar_rows "$shot" "${drawn%x*}")
  [ -n "$bar" ] || { echo "no title bar ${drawn%x*} pixels wide on the screen (GNOME's frame $frame, the client draws $drawn)"; return 1; }
  read -r top bottom left right <<< "$bar"
  echo "a title bar in rows $top to $bottom, x $left to $right; the client's ${drawn#*x} rows below it end at row $((bottom + ${drawn#*x})) (GNOME's frame $frame)"
  [ $((bottom - top + 1 + ${drawn#*x})) -eq "${frame#*x}" ] && [ $((bottom + ${drawn#*x})) -lt "${gnome_size#*x}" ]
}

# Full screen, as far as GNOME tells: the frame is the monitor.
desktop_window_fullscreen() {
  local frame
  read -r _ frame _ < <(gjs -c "$gnome_gjs" windows "$caption")
  [ "$frame" = "$gnome_size" ]
}

# Ends what desktop_start started: the shell first, as at the end of a
# session (it takes its Xwayland with it), then the helpers and buses.
desktop_stop() {
  local pid
  [ -n "$gnome_shell_pid" ] && session_end "$gnome_shell_pid"
  gnome_shell_pid=
  for pid in "${gnome_helper_pids[@]}" "${gnome_bus_pids[@]}"; do
    kill -TERM "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
  done
  gnome_helper_pids=()
  gnome_bus_pids=()
  unset DBUS_SYSTEM_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS XAUTHORITY
}

desktop_cleanup() {
  session_kill "$gnome_shell_pid" "${gnome_helper_pids[@]}" "${gnome_bus_pids[@]}"
}
