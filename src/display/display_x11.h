// The X11 side of the window, where SDL 1.2 has no call for it.
#pragma once

// A function of the Xlib SDL has loaded (SDL opens it at run time, on the
// x11 video driver only); null when it is not loaded or has no such name.
void *display_x11_function(const char *name);

// Asks the window manager to move the screen's window to x, y and resize it
// to w x h (pixels; it may refuse or give another size, and SDL then takes
// the size it gave). False, and nothing asked, when SDL does not draw
// through X11 (Wayland, the dummy driver).
bool display_x11_place_window(int x, int y, int w, int h);
