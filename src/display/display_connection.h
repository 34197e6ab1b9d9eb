// Whether the desktop's display server is still there. On X11, Xlib says
// so through its error handlers (start-up installs them); a Wayland
// compositor that ends shows up only as a quit event from SDL, the same
// event closing the window gives, so it is told apart here.
#pragma once

// True when this process holds a connection to the Wayland compositor that
// WAYLAND_DISPLAY names (under XDG_RUNTIME_DIR, or an absolute path; unset:
// wayland-0) and the compositor has closed its end. False on X11, on the
// dummy driver and while the compositor is there.
bool display_wayland_connection_closed(void);
