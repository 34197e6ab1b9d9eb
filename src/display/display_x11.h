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

// True when SDL draws through X11 and no window manager runs on its display
// (a bare X server: xinit, a kiosk). Nobody there acts on SDL's requests to
// the window manager, full screen among them; X itself takes a window's
// own requests as they are.
bool display_x11_window_manager_absent(void);

// When the screen's window, no longer full screen, still has the whole
// screen's size, asks the window manager for that size again and returns
// true (a tiling one answers with the tile it gives the window; any other
// keeps it as it is). False, and nothing asked, otherwise or off X11.
bool display_x11_ask_again_if_screen_sized(void);
