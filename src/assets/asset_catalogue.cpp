// The picture files, in the order start-up loads them. The star field's
// first seeding draws from rand() between the finale and the grass frames
// (load_assets), and the wave backdrop's file is loaded three times: once
// for the backdrop and once for each work canvas.
#include "assets/asset_catalogue.h"
#include "assets/asset_handles.h"

#include <cstdio>

// Ties each picture file to its expected size, colour key and the global surface pointer it fills,
// and answers lookups by index, by handle address and by kind. The lookups hand out references or
// pointers into one constant table, so a result stays valid for the whole run. A row with a count
// above one stands for a numbered sequence whose handle is the first element of an array; the
// handle lookup and the file name builder both work out single frames from it.
static const char *const WAVE_BACKDROP_FILE = "god.png";

// The portraits are not in slot order: their rows fill credit_portraits 1, 0, 3, 4 and 2.
static const CatalogueRow ROWS[] = {
    {"kei", WAVE_FRAME_COUNT, 640, 400, NO_KEY, wave_frames, PICTURE_WAVE_FRAME},
    {"moi", FINALE_FRAME_COUNT, 640, 400, NO_KEY, finale_frames, PICTURE_FINALE_FRAME},
    {"ruo", GRASS_FRAME_COUNT, 640, 400, NO_KEY, grass_frames, PICTURE_GRASS_FRAME},
    {"64font.png", 1, 512, 32, 0, &grid_font_image, PICTURE_GRID_FONT},
    {WAVE_BACKDROP_FILE, 1, 640, 400, NO_KEY, &wave_backdrop, PICTURE_WAVE_BACKDROP},
    {WAVE_BACKDROP_FILE, 1, 640, 400, 0, &stamp_canvas, PICTURE_WORK_CANVAS},
    {"ein.png", 1, 640, 400, NO_KEY, &starfield_backdrop, PICTURE_SPACE},
    {"tavi.png", 1, 475, 400, 0, &credit_portraits[1], PICTURE_PORTRAIT},
    {"dron.png", 1, 475, 400, 128, &credit_portraits[0], PICTURE_PORTRAIT},
    {"kelmot.png", 1, 475, 400, 0, &credit_portraits[3], PICTURE_PORTRAIT},
    {"rustav.png", 1, 475, 400, 129, &credit_portraits[4], PICTURE_PORTRAIT},
    {"lumbo.png", 1, 475, 400, 0, &credit_portraits[2], PICTURE_PORTRAIT},
    {"intro.png", 1, 640, 400, 0, &title_picture, PICTURE_TITLE_CARD},
    {"logo.png", 1, 640, 128, NO_KEY, &scroller_logo, PICTURE_SCROLLER_LOGO},
    {"logo2.png", 1, 640, 240, NO_KEY, &opening_logo, PICTURE_OPENING_LOGO},
    {"palkki1.png", 1, 640, 120, 0, &bar_horizontal, PICTURE_BAR_HORIZONTAL},
    {"palkki2.png", 1, 120, 400, 0, &bar_vertical, PICTURE_BAR_VERTICAL},
    {"pwnz.png", 1, 640, 400, NO_KEY, &fade_picture, PICTURE_FADE_PICTURE},
    {"tun1.png", 1, 640, 400, 0, &tunnel_frame_a, PICTURE_TUNNEL},
    {"tun2.png", 1, 640, 400, 0, &tunnel_frame_b, PICTURE_TUNNEL},
    {"ankkuli.png", 1, 300, 250, 0, &duck_mascot, PICTURE_DUCK},
    {"orava.png", 1, 300, 250, 0, &squirrel_mascot, PICTURE_SQUIRREL},
    {"ruohis.png", 1, 243, 400, 133, &grass_sprite, PICTURE_GRASS_SPRITE},
    {"credit.png", 1, 640, 1000, 0, &credits_roll, PICTURE_CREDITS_ROLL},
    {WAVE_BACKDROP_FILE, 1, 640, 400, 0, &wave_canvas, PICTURE_WORK_CANVAS},
    {"parafont.png", 1, 0, 0, NO_KEY, nullptr, PICTURE_LABEL_FONT},
};

int catalogue_size(void)
{
    // A sequence counts as one row, so this is smaller than the number of files loaded.
    return (int)(sizeof ROWS / sizeof ROWS[0]);
}

const CatalogueRow &catalogue_row(int index)
{
    // The index is not checked; it must lie from 0 to catalogue_size() - 1.
    return ROWS[index];
}

const CatalogueRow *catalogue_row_of(SDL_Surface **handle, int *frame)
{
    // Compares the addresses of the handles, not the surfaces in them, so it works before anything
    // is loaded: wave_frames + 7 gives the "kei" row and frame 7. Skipping rows with a null handle
    // keeps a null argument from matching the label font.
    for (const CatalogueRow &row : ROWS)
        for (int i = 0; row.handle && i < row.count; i++)
            if (row.handle + i == handle) {
                *frame = i;
                return &row;
            }
    // Here *frame has not been written.
    return nullptr;
}

const CatalogueRow *catalogue_row_of_kind(PictureKind kind)
{
    // For a kind with several rows, table order decides: PICTURE_WORK_CANVAS gives the
    // stamp_canvas row, not wave_canvas.
    for (const CatalogueRow &row : ROWS)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

void catalogue_file_name(const CatalogueRow &row, int frame, char *out, int out_size)
{
    // Frame numbers carry no zero padding, and a single picture's name is used whole, its frame
    // ignored. A name too long for out_size is cut but still terminated.
    if (row.count > 1)
        snprintf(out, (size_t)out_size, "%s%d.png", row.name, frame);
    else
        snprintf(out, (size_t)out_size, "%s", row.name);
}
