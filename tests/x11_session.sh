#!/bin/bash
# x11_session.sh COMMAND [ARG]...: runs COMMAND with SDL's x11 driver on a
# fresh Xvfb display managed by openbox, as a desktop shows the demo, or by
# nothing with KIVUREL_X11_WM=none, as under xinit or on a kiosk. The screen
# is 1280x800 unless KIVUREL_X11_SCREEN gives another WIDTHxHEIGHT.
set -uo pipefail
# shellcheck source=tests/x11_support.sh
source "$(dirname "${BASH_SOURCE[0]}")/x11_support.sh"

# shellcheck disable=SC2317  # called through wait_for
window_manager_ready() {
  xprop -root _NET_SUPPORTED | grep -q _NET_WM_STATE_FULLSCREEN
}

# The server takes the first display number free on this machine: it tries
# each socket itself, where xvfb-run would look for lock files in this
# root's /tmp only and clash with a server in another root.
make_x11_socket_dir
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 "${KIVUREL_X11_SCREEN:-1280x800}x24" -nolisten tcp -noreset 3> "$display_file" 2> "$display_file.log" &
server=$!
# shellcheck disable=SC2317  # run by the trap
stop_server() {
  kill "$server" 2> /dev/null
  wait "$server" 2> /dev/null
  rm -f "$display_file" "$display_file.log"
}
trap stop_server EXIT
if ! wait_for 60 "Xvfb to take clients" test -s "$display_file"; then
  cat "$display_file.log"
  exit 1
fi
DISPLAY=":$(cat "$display_file")"
export DISPLAY
if [ "${KIVUREL_X11_WM:-openbox}" = none ]; then
  SDL_VIDEODRIVER=x11 "$@"
  exit
fi
wm_log="$(mktemp)"
openbox --sm-disable > "$wm_log" 2>&1 &
wm=$!
if ! wait_for 60 "openbox to manage the display" window_manager_ready; then
  cat "$wm_log"
  kill "$wm" 2>/dev/null
  rm -f "$wm_log"
  exit 1
fi
SDL_VIDEODRIVER=x11 "$@"
status=$?
kill "$wm"
wait "$wm" 2>/dev/null
rm -f "$wm_log"
exit $status
