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

if [ "${1:-}" != "--in-session" ]; then
  exec xvfb-run -a -s "-screen 0 ${KIVUREL_X11_SCREEN:-1280x800}x24" bash "$0" --in-session "$@"
fi
shift
if [ "${KIVUREL_X11_WM:-openbox}" = none ]; then
  SDL_VIDEODRIVER=x11 exec "$@"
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
