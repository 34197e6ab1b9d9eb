/*
 * Turns the catalogue's rows into a flat list with one entry per picture file, and draws any
 * single entry on request. catalogue_entries settles name, size, format, variant and cost up
 * front, so catalogue_draw needs only the entry and a Picture to fill. The kind selects the
 * drawing function, and for kinds with several pictures the variant tells it which one to draw.
 */
#include "catalogue.h"
#include "assets/asset_handles.h"
#include "pictures.h"
#include <string>

// Rough work per picture: the big and busy ones start first.
static int drawing_cost(PictureKind kind)
{
    switch (kind) {
    case PICTURE_FADE_PICTURE: return 10;
    case PICTURE_SPACE: return 8;
    case PICTURE_CREDITS_ROLL: return 6;
    case PICTURE_WAVE_BACKDROP: case PICTURE_TUNNEL: return 5;
    case PICTURE_PORTRAIT: case PICTURE_TITLE_CARD: return 4;
    case PICTURE_OPENING_LOGO: case PICTURE_WAVE_FRAME: case PICTURE_FINALE_FRAME: case PICTURE_GRASS_FRAME:
        return 3;
    case PICTURE_GRID_FONT: case PICTURE_LABEL_FONT: return 1;
    // Kinds without a case of their own, such as the duck, count as 2.
    default: return 2;
    }
}

// Which portrait, which tunnel phase, or the frame of a sequence.
static int drawing_variant(const CatalogueRow &row, int frame)
{
    // The handle's position in credit_portraits is the portrait's number, so the third one gives
    // 2. This holds only while portrait rows point into that array.
    if (row.kind == PICTURE_PORTRAIT)
        return int(row.handle - credit_portraits);
    // 1 for the second tunnel picture, 0 for any other; `frame` plays no part.
    if (row.kind == PICTURE_TUNNEL)
        return row.handle == &tunnel_frame_b;
    return frame;
}

std::vector<CatalogueEntry> catalogue_entries(void)
{
    std::vector<CatalogueEntry> list;
    for (int i = 0; i < catalogue_size(); i++) {
        const CatalogueRow &row = catalogue_row(i);
        if (row.kind == PICTURE_WORK_CANVAS)  // the wave backdrop's file, loaded again
            continue;
        // The work canvases take the backdrop's format; every other picture is paletted.
        PictureFormat format = row.kind == PICTURE_WAVE_BACKDROP ? FORMAT_TRUECOLOR : FORMAT_PALETTED;
        for (int frame = 0; frame < row.count; frame++) {
            char name[64];
            catalogue_file_name(row, frame, name, sizeof name);
            list.push_back(CatalogueEntry{name, row.w, row.h, format, row.key, row.kind,
                                          drawing_variant(row, frame), drawing_cost(row.kind)});
        }
    }
    // The list stays in catalogue order; the costs are recorded but not sorted by here.
    return list;
}

void catalogue_draw(const CatalogueEntry &e, Picture &pic)
{
    // This resets size, pixels, format and key but not quantize_speed, matte or opaque_from, so
    // pass a fresh Picture: one reused after a sequence frame would keep the speed of 8.
    picture_init(pic, e.name.c_str(), e.w, e.h, e.format, e.key);
    bool sequence = e.kind == PICTURE_WAVE_FRAME || e.kind == PICTURE_FINALE_FRAME || e.kind == PICTURE_GRASS_FRAME;
    if (sequence)
        pic.quantize_speed = 8;  // 119 frames: the fast setting keeps the build short, the eye sees no loss
    switch (e.kind) {
    case PICTURE_GRID_FONT: draw_grid_font(pic); break;
    case PICTURE_LABEL_FONT: draw_label_font(pic); break;
    case PICTURE_PORTRAIT: draw_portrait(pic, e.variant); break;
    case PICTURE_DUCK: draw_duck(pic); break;
    case PICTURE_SQUIRREL: draw_squirrel(pic); break;
    case PICTURE_TUNNEL: draw_tunnel(pic, e.variant); break;
    case PICTURE_WAVE_FRAME: draw_wave_frame(pic, e.variant); break;
    case PICTURE_FINALE_FRAME: draw_finale_frame(pic, e.variant); break;
    case PICTURE_GRASS_FRAME: draw_grass_frame(pic, e.variant); break;
    case PICTURE_GRASS_SPRITE: draw_grass_sprite(pic); break;
    case PICTURE_WAVE_BACKDROP: draw_wave_backdrop(pic); break;
    case PICTURE_SPACE: draw_space(pic); break;
    case PICTURE_FADE_PICTURE: draw_fade_picture(pic); break;
    case PICTURE_OPENING_LOGO: draw_opening_logo(pic); break;
    case PICTURE_SCROLLER_LOGO: draw_scroller_logo(pic); break;
    case PICTURE_TITLE_CARD: draw_title_card(pic); break;
    case PICTURE_BAR_HORIZONTAL: draw_bar_horizontal(pic); break;
    case PICTURE_BAR_VERTICAL: draw_bar_vertical(pic); break;
    case PICTURE_CREDITS_ROLL: draw_credits_roll(pic); break;
    // Draws nothing, as catalogue_entries makes no entry of this kind.
    case PICTURE_WORK_CANVAS: break;
    }
}
