// Every file the demo loads, one entry per file, from the demo's own
// catalogue: name, size and colour key there; format, work estimate and
// what to draw here.
#pragma once
#include "canvas.h"
#include "assets/asset_catalogue.h"
#include <vector>

struct CatalogueEntry {
    std::string name;
    int w, h;
    PictureFormat format;
    int key;           // NO_KEY: opaque
    PictureKind kind;
    int variant;       // frame number, portrait index or tunnel phase
    int cost;          // rough work estimate: costly pictures start first
};

std::vector<CatalogueEntry> catalogue_entries(void);
void catalogue_draw(const CatalogueEntry &entry, Picture &pic);
