// The picture families. Each draw function fills a picture that the
// catalogue has already sized and given its format and key.
#pragma once
#include "canvas.h"
#include "lettering.h"

// fonts.cpp
void draw_grid_font(Picture &pic);
void draw_label_font(Picture &pic);
// portraits.cpp: who = 0 dron, 1 tavi, 2 lumbo, 3 kelmot, 4 rustavin
void draw_portrait(Picture &pic, int who);
// mascots.cpp
void draw_duck(Picture &pic);
void draw_squirrel(Picture &pic);
// tunnel.cpp: phase 0 or 1
void draw_tunnel(Picture &pic, int phase);
// waves.cpp, finale.cpp, grass.cpp: frame within the sequence
void draw_wave_frame(Picture &pic, int frame);
void draw_finale_frame(Picture &pic, int frame);
void draw_grass_frame(Picture &pic, int frame);
void draw_grass_sprite(Picture &pic);
// backdrops.cpp
void draw_wave_backdrop(Picture &pic);
void draw_space(Picture &pic);
void draw_fade_picture(Picture &pic);
// titles.cpp
void draw_opening_logo(Picture &pic);
void draw_scroller_logo(Picture &pic);
void draw_title_card(Picture &pic);
void draw_bar_horizontal(Picture &pic);
void draw_bar_vertical(Picture &pic);
// The logos' chrome lettering and four-pointed sparkle, shared with the icon.
LetterStyle chrome_style(double size);
void sparkle(cairo_t *cr, double x, double y, double r, Color c);
// credits.cpp
void draw_credits_roll(Picture &pic);

// contact_sheet.cpp: every picture of `gfx_dir` as a named thumbnail.
int contact_sheet_main(const char *gfx_dir, const char *out_path);

// icon.cpp: the desktop icon, `size` pixels square, as a PNG with alpha.
int icon_main(int size, const char *out_path);
