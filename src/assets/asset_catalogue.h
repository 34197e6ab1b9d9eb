// The catalogue of picture files: one row per load, in the order start-up
// loads them. The loader, the picture generator, its contact sheet and the
// picture tests all read this table; no other place names the files.
#pragma once
#include <SDL.h>

// What a row's picture shows (the generator draws by it).
enum PictureKind {
    PICTURE_WAVE_FRAME, PICTURE_FINALE_FRAME, PICTURE_GRASS_FRAME, PICTURE_GRID_FONT,
    PICTURE_WAVE_BACKDROP, PICTURE_SPACE, PICTURE_PORTRAIT, PICTURE_TITLE_CARD, PICTURE_SCROLLER_LOGO,
    PICTURE_OPENING_LOGO, PICTURE_BAR_HORIZONTAL, PICTURE_BAR_VERTICAL, PICTURE_FADE_PICTURE,
    PICTURE_TUNNEL, PICTURE_DUCK, PICTURE_SQUIRREL, PICTURE_GRASS_SPRITE, PICTURE_CREDITS_ROLL,
    PICTURE_LABEL_FONT,
    PICTURE_WORK_CANVAS,  // another load of the wave backdrop's file, cleared to a blank canvas
};

enum { NO_KEY = -1 };

struct CatalogueRow {
    const char *name;      // file under GFX; for a sequence its stem: "kei" is kei0.png, kei1.png, ...
    int count;             // 1, or the frames of a sequence
    int w, h;              // pixels; 0 x 0 for the label font, which its glyphs size
    int key;               // colour key (a raw pixel value), or NO_KEY
    SDL_Surface **handle;  // the surface it fills (a sequence's first); null for the label font
    PictureKind kind;
};

int catalogue_size(void);
const CatalogueRow &catalogue_row(int index);

// The row that fills `handle` (a single handle or any frame of a sequence),
// with the frame's index in `frame`; null when no row fills it.
const CatalogueRow *catalogue_row_of(SDL_Surface **handle, int *frame);

// The first row showing `kind`.
const CatalogueRow *catalogue_row_of_kind(PictureKind kind);

// The file of frame `frame` of `row` (0 for a single picture): "kei7.png".
void catalogue_file_name(const CatalogueRow &row, int frame, char *out, int out_size);
