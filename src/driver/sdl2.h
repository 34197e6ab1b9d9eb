// The SDL 2 under sdl12-compat, for what SDL 1.2 has no call for.
#pragma once

// A function of the SDL 2 that sdl12-compat loaded at run time; null under
// any other SDL 1.2, or when SDL 2 has no such name.
void *sdl2_function(const char *name);
