// Whole-surface blits for the scenes at a screen position, and the check of
// a float position that can grow past the int range before it becomes pixels.
#pragma once
#include <SDL.h>

// Blits the whole of `source` onto `dest` with its top-left corner at (x, y),
// SDL clipping the rest. A missing surface (null) draws nothing. Positions
// beyond the signed 16-bit range of SDL_Rect are held at its ends, where the
// blit is clipped away all the same.
void scene_blit(SDL_Surface *source, SDL_Surface *dest, int x, int y);

// Truncates `value` toward zero into *out; false when it has no int (NaN,
// infinite, or beyond the int range). A position that has none lies far off
// screen, where nothing of a picture could show.
bool scene_coordinate(float value, int *out);

// The frame of a sequence at `position` (truncated toward zero), or null
// when the position lies outside 0 to count - 1.
SDL_Surface *scene_frame_at(SDL_Surface **frames, int count, float position);
