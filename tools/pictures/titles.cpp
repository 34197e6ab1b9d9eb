// The group's logos, the title card and the credits roll's two bars.
#include "lettering.h"
#include "pictures.h"
#include <cmath>

// Draws finished pictures by stacking layers on a Picture: a draw function gets a cairo context
// from canvas_cairo, paints background, ornament and lettering, and closes with canvas_done.
// Backgrounds written straight to the pixels, the black fill and the stars, go in before the
// context is requested. The main lettering starts from chrome_style, whose outline and glow grow
// with the size (10.5 and 52.5 for 150); callers get a copy and overwrite the fields they want
// different. Small taglines start from a zeroed LetterStyle instead, and sparkle adds star
// highlights.
LetterStyle chrome_style(double size)
{
    LetterStyle s = {};
    s.font = FONT_SANS_BOLD_OBLIQUE;
    s.size = size;
    s.top = color_rgb(235, 248, 255);
    s.bottom = color_rgb(255, 170, 60);
    s.outline = color_rgb(16, 8, 40);
    s.outline_width = size * 0.07;
    s.glow = color_rgb(255, 60, 200);
    s.glow_width = size * 0.35;
    s.chrome = true;
    return s;
}

// Both control points of a side coincide at 0.12 r, which pulls the curve in towards the centre:
// half way along it passes 0.215 r from both axes, about 3 for r 14, leaving four thin points. The
// restore undoes the shift to x, y.
void sparkle(cairo_t *cr, double x, double y, double r, Color c)
{
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_move_to(cr, 0, -r);
    cairo_curve_to(cr, r * 0.12, -r * 0.12, r * 0.12, -r * 0.12, r, 0);
    cairo_curve_to(cr, r * 0.12, r * 0.12, r * 0.12, r * 0.12, 0, r);
    cairo_curve_to(cr, -r * 0.12, r * 0.12, -r * 0.12, r * 0.12, -r, 0);
    cairo_curve_to(cr, -r * 0.12, -r * 0.12, -r * 0.12, -r * 0.12, 0, -r);
    set_color(cr, c);
    cairo_fill(cr);
    cairo_restore(cr);
}

// --- logo2.png: the opening logo on black ----------------------------------

void draw_opening_logo(Picture &pic)
{
    std::fill(pic.px.begin(), pic.px.end(), 0xFF000000u);
    cairo_t *cr = canvas_cairo(pic);
    cairo_scale(cr, 1.0, 0.4);
    // The later translate acts first, so a point lands at 0.4 * (y + 180). The gradient's centre
    // 120 thus stays at 120 while its radius 300 shrinks to 120 vertically: a flat ellipse from y
    // 0 to 240.
    cairo_translate(cr, 0, 180);
    set_radial_gradient(cr, 320, 120, 10, 320, 120, 300, {{0, 0.35, 0.1, 0.5, 0.8}, {1, 0, 0, 0, 0}});
    cairo_paint(cr);
    // Drops the squash, or the lines and lettering below would be flattened too.
    cairo_identity_matrix(cr);
    for (int i = 0; i < 2; i++) {  // two thin neon lines frame the name
        double y = i == 0 ? 38 : 196;
        set_linear_gradient(cr, 40, 0, 600, 0, {{0, 0.2, 0.9, 1.0, 0}, {0.5, 0.3, 0.95, 1.0, 1}, {1, 0.2, 0.9, 1.0, 0}});
        cairo_rectangle(cr, 40, y, 560, 2);
        cairo_fill(cr);
    }
    lettering_draw(cr, "velmo", 320, 168, chrome_style(150));
    LetterStyle tag = {};
    tag.font = FONT_SANS_BOLD;
    tag.size = 16;
    tag.top = color_rgb(160, 240, 255);
    tag.bottom = color_rgb(90, 170, 255);
    lettering_draw(cr, "d  e  m  o  g  r  o  u  p", 320, 224, tag);
    sparkle(cr, 520, 62, 14, color_rgb(255, 255, 255));
    sparkle(cr, 150, 150, 9, color_rgb(255, 230, 200));
    canvas_done(cr);
}

// --- logo.png: the scroller's top and bottom band --------------------------

static void band_background(cairo_t *cr)
{
    set_linear_gradient(cr, 0, 0, 0, 128, {{0.0, 0.02, 0.02, 0.08}, {0.5, 0.10, 0.05, 0.22}, {1.0, 0.02, 0.02, 0.08}});
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    // A line moves 128 to the right on its way up, so starting at 0 would leave the upper left
    // corner bare.
    for (int x = -128; x < 640; x += 16) {  // fine diagonal hatching
        cairo_move_to(cr, x, 128);
        cairo_line_to(cr, x + 128, 0);
    }
    set_color(cr, color_rgb(120, 80, 200), 0.10f);
    cairo_stroke(cr);
    for (int i = 0; i < 2; i++) {  // neon rims on both edges: the band is drawn above and below the text
        // The two rims mirror each other in the 128 high band: the halo covers 1 to 7 and 121 to
        // 127, the bright core 3 to 5 and 123 to 125.
        double y = i == 0 ? 3 : 123;
        set_color(cr, color_rgb(255, 70, 200), 0.35f);
        cairo_rectangle(cr, 0, y - 2, 640, 6);
        cairo_fill(cr);
        set_color(cr, color_rgb(255, 200, 245));
        cairo_rectangle(cr, 0, y, 640, 2);
        cairo_fill(cr);
    }
}

void draw_scroller_logo(Picture &pic)
{
    cairo_t *cr = canvas_cairo(pic);
    band_background(cr);
    LetterStyle s = chrome_style(84);
    s.glow_width = 18;
    lettering_draw(cr, "velmo", 320, 94, s);
    LetterStyle small = {};
    small.font = FONT_SANS_BOLD;
    small.size = 13;
    small.top = color_rgb(150, 230, 255);
    small.bottom = color_rgb(80, 150, 255);
    lettering_draw(cr, "k i v u r e l", 95, 70, small);
    lettering_draw(cr, "d e m o g r o u p", 545, 70, small);
    sparkle(cr, 95, 42, 8, color_rgb(255, 240, 255));
    sparkle(cr, 545, 42, 8, color_rgb(255, 240, 255));
    canvas_done(cr);
}

// --- intro.png: the title card, keyed on black -----------------------------

// Faint stars behind the title; black stays the key.
static void title_stars(Picture &pic)
{
    Rng rng = {2026};
    for (int i = 0; i < 220; i++) {
        float x = rng_range(rng, 0, 640), y = rng_range(rng, 0, 400);
        // Squaring favours small values, so faint stars outnumber bright ones: 0.5 becomes 0.25,
        // for a size of 0.75 and a strength of 0.4, while the top end reaches 1.5 and 0.85.
        float k = std::pow(rng_float(rng), 2.0f);
        add_glow(pic, x, y, 0.5f + k, color_rgb(200, 190, 255), 0.25f + 0.6f * k);
    }
}

void draw_title_card(Picture &pic)
{
    pic.matte = 0;        // shown on the black screen: soft edges flatten onto black
    pic.opaque_from = 8;
    title_stars(pic);
    cairo_t *cr = canvas_cairo(pic);
    LetterStyle s = chrome_style(128);
    s.font = FONT_SANS_BOLD;
    s.top = color_rgb(255, 245, 210);
    s.bottom = color_rgb(255, 120, 60);
    s.glow = color_rgb(255, 110, 40);
    lettering_draw(cr, "kivurel", 320, 225, s);
    LetterStyle by = {};
    by.font = FONT_SANS_BOLD;
    by.size = 22;
    by.top = color_rgb(200, 240, 255);
    by.bottom = color_rgb(110, 170, 255);
    by.outline = color_rgb(10, 10, 40);
    by.outline_width = 3;
    lettering_draw(cr, "a   v e l m o   p r o d u c t i o n", 320, 290, by);
    set_color(cr, color_rgb(255, 170, 90));
    cairo_rectangle(cr, 120, 96, 400, 2);
    cairo_rectangle(cr, 120, 312, 400, 2);
    cairo_fill(cr);
    // Centred on the line ends: 97 is the middle of the 2 high line that starts at 96, as 313 is
    // for 312.
    sparkle(cr, 120, 97, 10, color_rgb(255, 240, 200));
    sparkle(cr, 520, 97, 10, color_rgb(255, 240, 200));
    sparkle(cr, 120, 313, 10, color_rgb(255, 240, 200));
    sparkle(cr, 520, 313, 10, color_rgb(255, 240, 200));
    canvas_done(cr);
}

// --- palkki1.png, palkki2.png: glass bars framing the credits ---------------

static void glass_panel(cairo_t *cr, double x, double y, double w, double h, bool horizontal)
{
    rounded_rect(cr, x, y, w, h, 14);
    const std::vector<GradientStop> glass = {
        {0.0, 0.30, 0.22, 0.62}, {0.12, 0.16, 0.10, 0.40}, {0.55, 0.07, 0.05, 0.22}, {1.0, 0.12, 0.08, 0.32}};
    // Both callers get a ramp across the short side, top to bottom for the lying bar and left to
    // right for the standing one, so the bright edge runs along the bar's length.
    if (horizontal)
        set_linear_gradient(cr, 0, y, 0, y + h, glass);
    else
        set_linear_gradient(cr, x, 0, x + w, 0, glass);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    set_color(cr, color_rgb(90, 230, 255));
    cairo_stroke(cr);
    rounded_rect(cr, x + 5, y + 5, w - 10, h - 10, 10);
    cairo_set_line_width(cr, 1);
    set_color(cr, color_rgb(140, 110, 255), 0.6f);
    cairo_stroke(cr);
}

void draw_bar_horizontal(Picture &pic)
{
    cairo_t *cr = canvas_cairo(pic);
    glass_panel(cr, 2, 6, 636, 108, true);
    set_color(cr, color_rgb(255, 255, 255), 0.10f);  // gloss across the upper half
    rounded_rect(cr, 8, 10, 624, 22, 10);
    cairo_fill(cr);
    // x runs from 30 to 605, with amber at 0, 3, 6 and so on. The row at y 96 passes beneath the
    // badge, whose circle ends at 82.
    for (int i = 0; i < 24; i++) {  // a row of small lights along the foot
        double x = 30 + i * 25;
        set_color(cr, i % 3 == 0 ? color_rgb(255, 180, 80) : color_rgb(90, 230, 255), 0.9f);
        cairo_arc(cr, x, 96, 3, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // The group's badge at the right end, clear of the longest label.
    cairo_arc(cr, 566, 50, 32, 0, 2 * M_PI);
    set_radial_gradient(cr, 556, 38, 4, 566, 50, 34, {{0, 0.45, 0.35, 0.85}, {1, 0.08, 0.05, 0.25}});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    set_color(cr, color_rgb(90, 230, 255));
    cairo_stroke(cr);
    LetterStyle v = chrome_style(50);
    v.font = FONT_SANS_BOLD;
    v.glow_width = 0;
    lettering_draw(cr, "v", 566, 66, v);
    sparkle(cr, 592, 24, 7, color_rgb(255, 255, 255));
    canvas_done(cr);
}

void draw_bar_vertical(Picture &pic)
{
    cairo_t *cr = canvas_cairo(pic);
    glass_panel(cr, 6, 2, 108, 396, false);
    static const char *const letters[] = {"v", "e", "l", "m", "o"};
    LetterStyle s = chrome_style(48);
    s.font = FONT_SANS_BOLD;
    s.glow = color_rgb(90, 230, 255);
    s.glow_width = 12;
    // The letters go at y 162, 216, 270, 324 and 378, the last of them above the panel's lower
    // edge at 398. The count must match the array.
    for (int i = 0; i < 5; i++)  // the group's name stacked down the part below the other bar
        lettering_draw(cr, letters[i], 60, 162 + i * 54, s);
    sparkle(cr, 28, 60, 8, color_rgb(255, 255, 255));
    sparkle(cr, 92, 384, 7, color_rgb(255, 255, 255));
    canvas_done(cr);
}
