// The grid font's letter shapes: 64 cells of 8x8, ink in a 7x7 corner.
#pragma once

enum { GRID_GLYPH_COUNT = 64 };

// Whether the glyph of sheet cell `cell` (row 0 cells 0-31, then row 1
// cells 32-63) has ink at (x, y) of its 8x8 design.
bool grid_glyph_ink(int cell, int x, int y);
