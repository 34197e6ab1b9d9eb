// Whole-surface blits for the scenes, at a screen position.
#pragma once
#include <SDL.h>

// Blits the whole of `source` onto `dest` with its top-left corner at (x, y),
// SDL clipping the rest. A missing surface (null) draws nothing. Positions
// beyond the signed 16-bit range of SDL_Rect are held at its ends, where the
// blit is clipped away all the same.
void scene_blit(SDL_Surface *source, SDL_Surface *dest, int x, int y);

// The frame of a sequence at `position` (truncated toward zero), or null
// when the position lies outside 0 to count - 1.
SDL_Surface *scene_frame_at(SDL_Surface **frames, int count, float position);
