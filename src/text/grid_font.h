// The 16x16 grid font: 64 cells of grid_font_image in the order of the
// first 64 screen codes of a C64.
#pragma once
#include <SDL.h>

// Draws `text` one cell per character, 16 pixels apart, from (x, y).
// Lower-case letters draw as upper case; characters without a cell advance
// the pen and draw nothing.
void draw_grid_text(int x, int y, const char *text, SDL_Surface *dest);

// The cell of a character: column 0-31 and row 0-1. False when it has none.
bool grid_cell(unsigned char code, int *column, int *row);
