// The software gamma pass over 16-bit pixels, 32 at a time, on CPUs with
// AVX-512BW. Each channel's curve (at most 64 values) fits two registers,
// so one two-table permute maps that channel of 32 pixels at once: about a
// sixth of the time of looking every pixel up in a 65536-entry table.
#pragma once
#include <SDL.h>
#include <cstdint>

// True when this CPU and its system run AVX-512BW and every colour channel
// of `format` (16 bits a pixel) is at most 6 bits wide.
bool gamma_avx512_usable(const SDL_PixelFormat *format);

// Takes the curves to apply: for every value of a channel, the channel's new
// value already in its place in the pixel (red[v] for red value v, ...).
void gamma_avx512_set_curves(const SDL_PixelFormat *format, const uint16_t *red, const uint16_t *green,
                             const uint16_t *blue);

// Applies the curves to the first pixels of a row, a whole number of
// 32-pixel blocks, and returns how many it did; bits outside the colour
// masks come out 0.
int gamma_avx512_apply(uint16_t *pixels, int count);
