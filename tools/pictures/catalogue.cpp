#include "catalogue.h"
#include "pictures.h"
#include <string>

static void add(std::vector<CatalogueEntry> &list, const std::string &name, int w, int h, PictureFormat format,
                int key, PictureKind kind, int variant, int cost)
{
    list.push_back(CatalogueEntry{name, w, h, format, key, kind, variant, cost});
}

static void add_sequence(std::vector<CatalogueEntry> &list, const char *stem, int count, PictureKind kind, int cost)
{
    for (int i = 0; i < count; i++)
        add(list, stem + std::to_string(i) + ".png", 640, 400, FORMAT_PALETTED, -1, kind, i, cost);
}

std::vector<CatalogueEntry> catalogue_entries(void)
{
    std::vector<CatalogueEntry> list;
    add(list, "64font.png", 512, 32, FORMAT_PALETTED, 0, KIND_GRID_FONT, 0, 1);
    add(list, "god.png", 640, 400, FORMAT_TRUECOLOR, -1, KIND_WAVE_BACKDROP, 0, 5);
    add(list, "ein.png", 640, 400, FORMAT_PALETTED, -1, KIND_SPACE, 0, 8);
    const char *portraits[] = {"dron.png", "tavi.png", "lumbo.png", "kelmot.png", "rustav.png"};
    const int portrait_keys[] = {128, 0, 0, 0, 129};
    for (int i = 0; i < 5; i++)
        add(list, portraits[i], 475, 400, FORMAT_PALETTED, portrait_keys[i], KIND_PORTRAIT, i, 4);
    add(list, "intro.png", 640, 400, FORMAT_PALETTED, 0, KIND_TITLE_CARD, 0, 4);
    add(list, "logo.png", 640, 128, FORMAT_PALETTED, -1, KIND_SCROLLER_LOGO, 0, 2);
    add(list, "logo2.png", 640, 240, FORMAT_PALETTED, -1, KIND_OPENING_LOGO, 0, 3);
    add(list, "palkki1.png", 640, 120, FORMAT_PALETTED, 0, KIND_BAR_HORIZONTAL, 0, 2);
    add(list, "palkki2.png", 120, 400, FORMAT_PALETTED, 0, KIND_BAR_VERTICAL, 0, 2);
    add(list, "pwnz.png", 640, 400, FORMAT_PALETTED, -1, KIND_FADE_PICTURE, 0, 10);
    add(list, "tun1.png", 640, 400, FORMAT_PALETTED, 0, KIND_TUNNEL, 0, 5);
    add(list, "tun2.png", 640, 400, FORMAT_PALETTED, 0, KIND_TUNNEL, 1, 5);
    add(list, "ankkuli.png", 300, 250, FORMAT_PALETTED, 0, KIND_DUCK, 0, 2);
    add(list, "orava.png", 300, 250, FORMAT_PALETTED, 0, KIND_SQUIRREL, 0, 2);
    add(list, "ruohis.png", 243, 400, FORMAT_PALETTED, 133, KIND_GRASS_SPRITE, 0, 2);
    add(list, "credit.png", 640, 1000, FORMAT_PALETTED, 0, KIND_CREDITS_ROLL, 0, 6);
    add_sequence(list, "kei", SEQUENCE_LENGTH, KIND_WAVE_FRAME, 3);
    add_sequence(list, "moi", SEQUENCE_LENGTH, KIND_FINALE_FRAME, 3);
    add_sequence(list, "ruo", GRASS_SEQUENCE_LENGTH, KIND_GRASS_FRAME, 3);
    add(list, "parafont.png", 0, 0, FORMAT_PALETTED, -1, KIND_LABEL_FONT, 0, 1);
    return list;
}

void catalogue_draw(const CatalogueEntry &e, Picture &pic)
{
    picture_init(pic, e.name.c_str(), e.w, e.h, e.format, e.key);
    bool sequence = e.kind == KIND_WAVE_FRAME || e.kind == KIND_FINALE_FRAME || e.kind == KIND_GRASS_FRAME;
    if (sequence)
        pic.quantize_speed = 8;  // 119 frames: the fast setting keeps the build short, the eye sees no loss
    switch (e.kind) {
    case KIND_GRID_FONT: draw_grid_font(pic); break;
    case KIND_LABEL_FONT: draw_label_font(pic); break;
    case KIND_PORTRAIT: draw_portrait(pic, e.variant); break;
    case KIND_DUCK: draw_duck(pic); break;
    case KIND_SQUIRREL: draw_squirrel(pic); break;
    case KIND_TUNNEL: draw_tunnel(pic, e.variant); break;
    case KIND_WAVE_FRAME: draw_wave_frame(pic, e.variant); break;
    case KIND_FINALE_FRAME: draw_finale_frame(pic, e.variant); break;
    case KIND_GRASS_FRAME: draw_grass_frame(pic, e.variant); break;
    case KIND_GRASS_SPRITE: draw_grass_sprite(pic); break;
    case KIND_WAVE_BACKDROP: draw_wave_backdrop(pic); break;
    case KIND_SPACE: draw_space(pic); break;
    case KIND_FADE_PICTURE: draw_fade_picture(pic); break;
    case KIND_OPENING_LOGO: draw_opening_logo(pic); break;
    case KIND_SCROLLER_LOGO: draw_scroller_logo(pic); break;
    case KIND_TITLE_CARD: draw_title_card(pic); break;
    case KIND_BAR_HORIZONTAL: draw_bar_horizontal(pic); break;
    case KIND_BAR_VERTICAL: draw_bar_vertical(pic); break;
    case KIND_CREDITS_ROLL: draw_credits_roll(pic); break;
    }
}
