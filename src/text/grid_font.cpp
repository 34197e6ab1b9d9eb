// The grid font: one 16x16 cell of grid_font_image per character.
#include "text/grid_font.h"
#include "assets/asset_handles.h"

enum { GRID_CELL_SIZE = 16 };  // pixels, also the pen's advance

bool grid_cell(unsigned char code, int *column, int *row)
{
    if (code >= 'a' && code <= 'z')
        code = (unsigned char)(code - 'a' + 'A');
    if (code >= 0x20 && code <= 0x3F) {
        *column = code - 0x20;
        *row = 1;
        return true;
    }
    if ((code >= 0x40 && code <= 0x5B) || code == 0x5D) {
        *column = code - 0x40;
        *row = 0;
        return true;
    }
    // Three signs of the C64 set, stored at their places in the first row.
    *row = 0;
    switch (code) {
    case 0x9C: *column = 28; return true;
    case 0xF5: *column = 30; return true;
    case 0xAB: *column = 31; return true;
    default: return false;
    }
}

void draw_grid_text(int x, int y, const char *text, SDL_Surface *dest)
{
    if (!grid_font_image || !dest || !text)
        return;
    // Cells wholly off the surface would draw nothing anyway; leaving them
    // out keeps far-off positions from wrapping in SDL's 16-bit rectangle.
    if (y <= -GRID_CELL_SIZE || y >= dest->h)
        return;
    int pen = x;
    for (const char *p = text; *p && pen < dest->w; p++, pen += GRID_CELL_SIZE) {
        int column, row;
        if (pen <= -GRID_CELL_SIZE || !grid_cell((unsigned char)*p, &column, &row))
            continue;
        SDL_Rect source = {(Sint16)(column * GRID_CELL_SIZE), (Sint16)(row * GRID_CELL_SIZE),
                           GRID_CELL_SIZE, GRID_CELL_SIZE};
        SDL_Rect place = {(Sint16)pen, (Sint16)y, GRID_CELL_SIZE, GRID_CELL_SIZE};
        SDL_UpperBlit(grid_font_image, &source, dest, &place);
    }
}
