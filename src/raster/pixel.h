// Single-pixel access to SDL surfaces of 1 to 4 bytes per pixel. No
// operation locks by itself: bracket a whole pass with LockIfNeeded and
// UnlockIfNeeded.
#pragma once
#include <SDL.h>
#include <cstdint>

void LockIfNeeded(SDL_Surface *surface);
void UnlockIfNeeded(SDL_Surface *surface);

// The raw pixel value at (x, y). Prints a message and returns 0 when x is
// off the surface; y must be on it. Returns 0xFFFFFFFF for depths outside 1-4.
uint32_t GetPixel(SDL_Surface *surface, int x, int y);

// Writes a raw pixel value, truncated to the surface's depth. Unchecked.
void PutPixel(SDL_Surface *surface, int x, int y, uint32_t value);
void PutPixelRGB(SDL_Surface *surface, int x, int y, uint8_t red, uint8_t green, uint8_t blue);

// As PutPixelRGB, only inside 0 <= x < 640 and 0 <= y < 400.
void PutPixelRGBClipped(SDL_Surface *surface, int x, int y, uint8_t red, uint8_t green, uint8_t blue);

// A one-pixel circle outline, clipped to 640x400. Note the colour order.
void DrawCircle(SDL_Surface *surface, int cx, int cy, int radius, uint8_t red, uint8_t blue, uint8_t green);
