# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154  # session_bus_*, session_xvfb_*, session_helper_pid are for the adapters; desk_tmp is theirs
# For the adapters of desktops that need what a login session gives them
# (sourced): a private message bus, and the session's end.

# session_bus_start FOLDER NAME: a private dbus-daemon whose socket lies in
# FOLDER, with everyone allowed to own any name and no services to start
# (what a desktop starts on demand is not part of the check). Sets
# session_bus_address and session_bus_pid; fails saying why when the bus
# does not answer within 10 seconds.
session_bus_start() {
  local folder=$1 name=$2
  cat > "$folder/$name.conf" << EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$folder/$name.socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$folder/$name.conf" --nofork --print-address=3 \
    3> "$folder/$name.address" 2> "$folder/$name.log" &
  session_bus_pid=$!
  wait_for 10 "the $name bus's address" grep -q . "$folder/$name.address" ||
    { echo "the $name bus did not start: $(cat "$folder/$name.log")"; return 1; }
  session_bus_address="$(head -1 "$folder/$name.address")"
}

# The processes PID has started and not yet lost.
session_children() {
  cat /proc/"$1"/task/*/children 2> /dev/null
}

# session_end PID: ends a compositor as the end of its session does
# (SIGTERM) and waits for it, then, bounded, for what it had started
# (Xwayland, the session's programs), which it ends on its way out.
session_end() {
  local pid children
  children=$(session_children "$1")
  kill -TERM "$1" 2> /dev/null
  wait "$1" 2> /dev/null
  for pid in $children; do
    wait_for 10 "the compositor's child $pid to end" eval "! running $pid"
  done
}

# session_kill PID...: kills what is left of compositors and their
# children, and of anything else given (empty PIDs are passed over).
session_kill() {
  local pid child
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    for child in $(session_children "$pid"); do
      kill -KILL "$child" 2> /dev/null
    done
    kill -KILL "$pid" 2> /dev/null
  done
}

# A helper that lives for the whole session (a keyboard, a screenshooter)
# takes requests one a line on standard input, from a pipe in desk_tmp, and
# answers each with one line, after a first line "ready".
# session_helper_launch NAME COMMAND...: starts it; sets session_helper_pid.
# session_helper_ready NAME: waits until it is ready (helpers start side by
# side).
session_helper_launch() {
  local name=$1
  shift
  mkfifo "$desk_tmp/$name.in" || return
  "$@" 0<> "$desk_tmp/$name.in" > "$desk_tmp/$name.out" 2> "$desk_tmp/$name.err" &
  session_helper_pid=$!
}

session_helper_ready() {
  wait_for 20 "the $1 to be ready" grep -q ready "$desk_tmp/$1.out" ||
    { echo "the $1 did not start: $(cat "$desk_tmp/$1.err")"; return 1; }
}

# session_helper_ask NAME SECONDS REQUEST: prints the answer; status 124
# when none came within SECONDS.
session_helper_ask() {
  local name=$1 seconds=$2 before
  before=$(wc -l < "$desk_tmp/$name.out")
  echo "$3" 1<> "$desk_tmp/$name.in"
  wait_for "$seconds" "the $name to answer \"$3\"" eval "[ \$(wc -l < '$desk_tmp/$name.out') -gt $before ]" ||
    return 124
  tail -1 "$desk_tmp/$name.out"
}

# A compositor on its X11 back end shows its output in a window of an Xvfb
# of its own, which gives it a seat with a keyboard.
# session_xvfb_start FOLDER WxH: starts that Xvfb on a display it picks
# itself; sets session_xvfb_display and session_xvfb_pid, or on failure
# session_xvfb_failure, the reason.
session_xvfb_start() {
  local folder=$1 size=$2
  # -noreset: the server stays as it is while the compositor, its one client, comes and goes.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3> "$folder/xvfb.display" 2> "$folder/xvfb.log" &
  session_xvfb_pid=$!
  wait_for 30 "Xvfb" test -s "$folder/xvfb.display" ||
    { session_xvfb_failure="Xvfb did not start: $(tail -2 "$folder/xvfb.log")"; return 1; }
  session_xvfb_display=":$(cat "$folder/xvfb.display")"
}

# session_xvfb_press WINDOW KEYS: the keys (xdotool's names) typed into the
# compositor's WINDOW on the Xvfb, as a viewer's keyboard would.
session_xvfb_press() {
  [ -n "$1" ] || { echo "no compositor's window on the Xvfb"; return 1; }
  DISPLAY="$session_xvfb_display" xdotool windowfocus --sync "$1" key "$2"
}

# session_xvfb_shoot WINDOW FILE: what the compositor's WINDOW shows on the
# Xvfb, its output as a viewer sees it, into FILE (PNG).
session_xvfb_shoot() {
  DISPLAY="$session_xvfb_display" xwd -silent -id "$1" > "$2.xwd" &&
    ffmpeg -hide_banner -nostdin -loglevel error -y -i "$2.xwd" "$2" && rm -f "$2.xwd"
}
