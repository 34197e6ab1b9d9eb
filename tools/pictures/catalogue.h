// Every file the demo loads: name, size, format and colour key.
#pragma once
#include "canvas.h"
#include <vector>

enum PictureKind {
    KIND_GRID_FONT, KIND_LABEL_FONT, KIND_PORTRAIT, KIND_DUCK, KIND_SQUIRREL, KIND_TUNNEL,
    KIND_WAVE_FRAME, KIND_FINALE_FRAME, KIND_GRASS_FRAME, KIND_GRASS_SPRITE, KIND_WAVE_BACKDROP,
    KIND_SPACE, KIND_FADE_PICTURE, KIND_OPENING_LOGO, KIND_SCROLLER_LOGO, KIND_TITLE_CARD,
    KIND_BAR_HORIZONTAL, KIND_BAR_VERTICAL, KIND_CREDITS_ROLL,
};

struct CatalogueEntry {
    std::string name;
    int w, h;
    PictureFormat format;
    int key;           // -1: opaque
    PictureKind kind;
    int variant;       // frame number, portrait index or tunnel phase
    int cost;          // rough work estimate: costly pictures start first
};

std::vector<CatalogueEntry> catalogue_entries(void);
void catalogue_draw(const CatalogueEntry &entry, Picture &pic);
