// The libraries SDL loads at run time (Xlib on the x11 driver, SDL 2 under
// sdl12-compat), for what SDL 1.2 has no call for.
#pragma once

// A function of `library` (a soname) when the process has loaded it
// already; null when it is not loaded or has no such name. Never loads it.
void *display_loaded_function(const char *library, const char *name);

// A function of the SDL 2 that sdl12-compat loaded; null under any other
// SDL 1.2, or when SDL 2 has no such name.
void *display_sdl2_function(const char *name);
