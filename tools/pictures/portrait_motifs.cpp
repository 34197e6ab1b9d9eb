// Backdrop plates of the portraits: a round plate in each person's colour
// with sun rays and a motif of their craft.
#include "lettering.h"
#include "pictures.h"
#include "portrait.h"
#include <cmath>

// Paints the two lowest layers of a portrait on a shared cairo context: the plate with its rays,
// then one motif picked by the person's motif field. portrait_motif clips to the plate's ellipse
// and hands over to a motif function, which works in fixed picture coordinates. The code and paint
// motifs scatter their pieces with a generator seeded from the person, so a person gets the same
// layout again. The figure goes on top later, so those two push pieces away from head_x.
static const Color ink = figure_ink;

static void outline(cairo_t *cr, double width) { figure_outline(cr, width); }


static void ellipse_path(cairo_t *cr, double cx, double cy, double rx, double ry)
{
    figure_ellipse(cr, cx, cy, rx, ry);
}


void portrait_plate(cairo_t *cr, const Person &p)
{
    ellipse_path(cr, 237, 178, 190, 178);
    set_radial_gradient(cr, 237, 150, 20, 237, 178, 200,
                        {{0, p.plate_inner.r, p.plate_inner.g, p.plate_inner.b},
                         {1, p.plate_outer.r, p.plate_outer.g, p.plate_outer.b}});
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    for (int i = 0; i < 24; i++) {  // sun rays from behind the head
        double a0 = i * 2 * M_PI / 24, a1 = a0 + M_PI / 48;
        cairo_move_to(cr, 237, 150);
        cairo_line_to(cr, 237 + 400 * std::cos(a0), 150 + 400 * std::sin(a0));
        cairo_line_to(cr, 237 + 400 * std::cos(a1), 150 + 400 * std::sin(a1));
        cairo_close_path(cr);
    }
    set_color(cr, color_rgb(255, 255, 255), 0.07f);
    cairo_fill(cr);
    cairo_restore(cr);
    set_color(cr, color_mix(p.plate_inner, color_rgb(255, 255, 255), 0.5f));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
}

static void motif_code(cairo_t *cr, Rng &rng)
{
    static const char *const bits[] = {"{ }", "0x1f", "jmp", "01", "mov", "if", ";", "++", "<<", "10"};
    LetterStyle s = {};
    s.font = FONT_SANS_BOLD;
    for (int i = 0; i < 26; i++) {
        s.size = rng_range(rng, 12, 26);
        s.top = color_rgb(120, 255, 160);
        s.bottom = color_rgb(40, 200, 90);
        double x = rng_range(rng, 70, 405), y = rng_range(rng, 30, 300);
        // Lower than y 40, a snippet within 120 of head_x is moved 80 further out on its own side:
        // one 10 to the right ends up 90 to the right, so none stays nearer than 80. Higher up,
        // snippets may sit over the middle.
        if (std::fabs(x - head_x) < 120 && y > 40)
            x = x < head_x ? x - 80 : x + 80;
        cairo_save(cr);
        // The snippet goes into a group first, so the random opacity applies to the finished
        // lettering as a whole and its overlapping layers don't show through one another.
        cairo_push_group(cr);
        // The modulus has to match the number of entries in bits. The draws come in the order
        // size, x, y, text, opacity; another order would change the whole layout for a given seed.
        lettering_draw(cr, bits[rng_next(rng) % 10], x, y, s);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, rng_range(rng, 0.3f, 0.8f));
        cairo_restore(cr);
    }
}

static void chrome_ball(cairo_t *cr, double x, double y, double r, Color tint)
{
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    Color hi = color_mix(tint, color_rgb(255, 255, 255), 0.7f);
    // The stops at 0.48 and 0.52 are close together to make a sharp horizon. For the ball at y 120
    // with r 40 the ramp runs from 80 to 160, and the jump to near black falls between 118.4 and
    // 121.6.
    set_linear_gradient(cr, 0, y - r, 0, y + r,
                        {{0, hi.r, hi.g, hi.b}, {0.48, tint.r * 0.6, tint.g * 0.6, tint.b * 0.8},
                         {0.52, 0.08, 0.05, 0.15}, {1, tint.r, tint.g * 0.9, tint.b * 0.7}});
    cairo_fill_preserve(cr);
    outline(cr, 3);
    cairo_arc(cr, x - r * 0.35, y - r * 0.45, r * 0.18, 0, 2 * M_PI);
    set_color(cr, color_rgb(255, 255, 255), 0.9f);
    cairo_fill(cr);
}

static void motif_spheres(cairo_t *cr)
{
    cairo_set_line_width(cr, 1.5);  // a receding wireframe floor
    for (int i = -8; i <= 8; i++) {
        cairo_move_to(cr, 237 + i * 8, 250);
        cairo_line_to(cr, 237 + i * 60, 360);
    }
    for (int j = 0; j < 6; j++) {
        // The exponent above 1 packs the cross lines near the horizon: the first three land at
        // about 250, 258 and 275, the last at 360. They join the fan in one path, so crossings are
        // not painted twice at 0.45 opacity.
        double y = 250 + 110 * std::pow(j / 5.0, 1.6);
        cairo_move_to(cr, 40, y);
        cairo_line_to(cr, 434, y);
    }
    set_color(cr, color_rgb(140, 220, 255), 0.45f);
    cairo_stroke(cr);
    chrome_ball(cr, 88, 120, 40, color_rgb(255, 200, 120));
    chrome_ball(cr, 392, 80, 26, color_rgb(150, 230, 255));
    chrome_ball(cr, 390, 210, 18, color_rgb(255, 140, 200));
}

static void motif_plan(cairo_t *cr)
{
    for (int side = 0; side < 2; side++) {
        double x = side == 0 ? 60 : 350, y = side == 0 ? 70 : 110;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, side == 0 ? -0.15 : 0.12);
        rounded_rect(cr, 0, 0, 70, 92, 6);
        set_color(cr, color_rgb(255, 250, 230));
        cairo_fill_preserve(cr);
        outline(cr, 3);
        for (int i = 0; i < 4; i++) {
            cairo_rectangle(cr, 10, 14 + i * 19, 10, 10);
            outline(cr, 2);
            cairo_move_to(cr, 28, 19 + i * 19);
            cairo_line_to(cr, 60, 19 + i * 19);
            set_color(cr, color_rgb(120, 120, 160));
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
            if (i < 3) {  // ticked off
                cairo_move_to(cr, 9, 18 + i * 19);
                cairo_line_to(cr, 15, 25 + i * 19);
                cairo_line_to(cr, 25, 8 + i * 19);
                set_color(cr, color_rgb(220, 40, 40));
                cairo_set_line_width(cr, 3.5);
                cairo_stroke(cr);
            }
        }
        cairo_restore(cr);
    }
}

static void note(cairo_t *cr, double x, double y, double s, bool pair)
{
    ellipse_path(cr, x, y, 9 * s, 7 * s);
    if (pair)
        ellipse_path(cr, x + 26 * s, y - 6 * s, 9 * s, 7 * s);
    set_color(cr, color_rgb(255, 240, 255));
    cairo_fill(cr);
    cairo_set_line_width(cr, 3 * s);
    cairo_move_to(cr, x + 8 * s, y);
    cairo_line_to(cr, x + 8 * s, y - 40 * s);
    // The second head is offset by 26 and -6, and the beam and right stem repeat that offset: 8 +
    // 26 = 34 and -40 - 6 = -46. Change one and the beam no longer fits its heads.
    if (pair) {
        cairo_line_to(cr, x + 34 * s, y - 46 * s);
        cairo_line_to(cr, x + 34 * s, y - 6 * s);
    } else {
        cairo_curve_to(cr, x + 20 * s, y - 32 * s, x + 24 * s, y - 26 * s, x + 18 * s, y - 16 * s);
    }
    cairo_stroke(cr);
}

static void motif_notes(cairo_t *cr)
{
    note(cr, 70, 120, 1.2, true);
    note(cr, 380, 90, 1.0, false);
    note(cr, 400, 230, 1.3, true);
    note(cr, 60, 250, 0.9, false);
    cairo_set_line_width(cr, 2);  // a staff sweeping behind
    for (int i = 0; i < 5; i++) {
        cairo_move_to(cr, 40, 300 + i * 8);
        cairo_curve_to(cr, 160, 260 + i * 8, 320, 340 + i * 8, 440, 290 + i * 8);
    }
    set_color(cr, color_rgb(255, 220, 255), 0.5f);
    cairo_stroke(cr);
}

static void motif_paint(cairo_t *cr, Rng &rng)
{
    const Color paints[] = {color_rgb(230, 40, 60), color_rgb(40, 120, 230), color_rgb(40, 180, 90),
                            color_rgb(250, 250, 250), color_rgb(140, 50, 200)};
    for (int i = 0; i < 9; i++) {
        double x = rng_range(rng, 60, 420), y = rng_range(rng, 40, 320);
        if (std::fabs(x - head_x) < 110)
            x = x < head_x ? x - 90 : x + 90;
        double r = rng_range(rng, 12, 26);
        cairo_new_path(cr);
        // k runs to 16 inclusive, so the last point has the angle of the first but a radius of its
        // own, and the closing line forms a small step in the rim.
        for (int k = 0; k <= 16; k++) {  // a blot with a wobbly rim
            double a = k * 2 * M_PI / 16, rr = r * (0.75 + 0.5 * rng_float(rng));
            if (k == 0)
                cairo_move_to(cr, x + rr * std::cos(a), y + rr * std::sin(a));
            else
                cairo_line_to(cr, x + rr * std::cos(a), y + rr * std::sin(a));
        }
        cairo_close_path(cr);
        set_color(cr, paints[i % 5], 0.9f);
        cairo_fill(cr);
    }
    cairo_save(cr);  // a brush across the lower left
    cairo_translate(cr, 70, 300);
    // The brush lies along the local x axis and turns about its handle end at 70, 300, so it rises
    // to the right.
    cairo_rotate(cr, -0.9);
    rounded_rect(cr, 0, -5, 120, 10, 4);
    set_color(cr, color_rgb(150, 90, 40));
    cairo_fill_preserve(cr);
    outline(cr, 2.5);
    rounded_rect(cr, 118, -7, 22, 14, 3);
    set_color(cr, color_rgb(200, 200, 210));
    cairo_fill_preserve(cr);
    outline(cr, 2.5);
    cairo_move_to(cr, 140, -7);
    cairo_curve_to(cr, 160, -8, 170, 0, 176, 0);
    cairo_curve_to(cr, 170, 0, 160, 8, 140, 7);
    set_color(cr, color_rgb(230, 40, 60));
    cairo_fill_preserve(cr);
    outline(cr, 2.5);
    cairo_restore(cr);
}

void portrait_motif(cairo_t *cr, const Person &p)
{
    Rng rng = {p.seed};
    cairo_save(cr);
    // Both radii are 4 smaller than the plate's, which keeps motifs off its edge. The restore at
    // the end lifts the clip again, or the shoulders and head painted afterwards would be cut by
    // it.
    ellipse_path(cr, 237, 178, 186, 174);
    cairo_clip(cr);
    switch (p.motif) {
    case MOTIF_CODE: motif_code(cr, rng); break;
    case MOTIF_SPHERES: motif_spheres(cr); break;
    case MOTIF_PLAN: motif_plan(cr); break;
    case MOTIF_NOTES: motif_notes(cr); break;
    case MOTIF_PAINT: motif_paint(cr, rng); break;
    }
    cairo_restore(cr);
}
