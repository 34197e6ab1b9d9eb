// Hair styles and headwear of the portraits.
#include "lettering.h"
#include "portrait.h"
#include <cmath>

static const Color ink = figure_ink;

static void outline(cairo_t *cr, double width) { figure_outline(cr, width); }

static void fill_shaded(cairo_t *cr, Color c, double cx, double cy, double r) { figure_fill_shaded(cr, c, cx, cy, r); }

static void ellipse_path(cairo_t *cr, double cx, double cy, double rx, double ry)
{
    figure_ellipse(cr, cx, cy, rx, ry);
}


// Only builds the path, as the other style functions do; portrait_hair paints it. Points alternate
// between a notch near the skull and a spike tip, from the left side over the crown to the right,
// and a curve then returns along the hairline.
static void hair_spiky(cairo_t *cr)
{
    cairo_move_to(cr, head_x - head_rx - 6, head_y - 10);
    const int spikes = 9;
    for (int i = 0; i <= spikes; i++) {
        // With y pointing down, angles from pi to 2 pi pass over the top of the head. Nine spikes
        // make steps of 20 degrees, with each tip 10 degrees past its notch.
        double a = M_PI + i * M_PI / spikes;
        // The remainder cycles through 0, 1, 2, so the tips reach 1.42, 1.54 and 1.66 in turn and
        // look uneven, yet come out the same on every call.
        double r1 = 1.0, r2 = 1.42 + 0.12 * ((i * 7) % 3);
        double ax = head_x + head_rx * 1.08 * r1 * std::cos(a), ay = head_y - 18 + head_ry * r1 * std::sin(a);
        double bx = head_x + head_rx * r2 * std::cos(a + M_PI / spikes / 2);
        double by = head_y - 18 + head_ry * 1.05 * r2 * std::sin(a + M_PI / spikes / 2);
        cairo_line_to(cr, ax, ay);
        // Ten notches enclose nine tips; the last notch, at the right side, has none after it.
        if (i < spikes)
            cairo_line_to(cr, bx, by);
    }
    cairo_line_to(cr, head_x + head_rx + 6, head_y - 10);
    cairo_curve_to(cr, head_x + 40, head_y - 60, head_x - 40, head_y - 50, head_x - head_rx - 6, head_y - 10);
    cairo_close_path(cr);
}

// A closed band: the outer edge runs left to right over the crown, and the hairline comes back
// with a fringe tip hanging over the forehead.
static void hair_swept(cairo_t *cr)
{
    cairo_move_to(cr, head_x - head_rx - 8, head_y + 14);  // outer edge over the crown
    cairo_curve_to(cr, head_x - head_rx - 26, head_y - 90, head_x - 50, head_y - head_ry - 36, head_x + 20,
                   head_y - head_ry - 30);
    cairo_curve_to(cr, head_x + head_rx + 20, head_y - head_ry - 20, head_x + head_rx + 22, head_y - 30,
                   head_x + head_rx + 8, head_y + 14);
    cairo_curve_to(cr, head_x + head_rx - 6, head_y - 20, head_x + 50, head_y - 44, head_x + 10, head_y - 44);
    cairo_curve_to(cr, head_x - 10, head_y - 40, head_x - 40, head_y - 36, head_x - 62, head_y - 20);  // fringe tip
    cairo_curve_to(cr, head_x - 56, head_y - 44, head_x - 60, head_y - 56, head_x - 70, head_y - 60);
    cairo_curve_to(cr, head_x - 80, head_y - 40, head_x - head_rx, head_y - 20, head_x - head_rx - 8, head_y + 14);
    cairo_close_path(cr);
}

// Four strands, each starting 8 further left and 6 lower than the last, share one path and one
// stroke, so the translucent colour does not darken where they meet.
static void swept_strands(cairo_t *cr)
{
    cairo_set_line_width(cr, 2.5);
    for (int i = 0; i < 4; i++) {
        cairo_move_to(cr, head_x + 60 - i * 8, head_y - 90 + i * 6);
        cairo_curve_to(cr, head_x + 20 - i * 10, head_y - 80 + i * 8, head_x - 20 - i * 8, head_y - 70 + i * 8,
                       head_x - 40 - i * 6, head_y - 48 + i * 4);
    }
    set_color(cr, color_rgb(190, 140, 60), 0.8f);
    cairo_stroke(cr);
}

// The two lower curves meet in a corner at (head_x - 30, head_y - 70), which forms the parting
// left of the centre.
static void hair_parted(cairo_t *cr)
{
    cairo_move_to(cr, head_x - head_rx - 4, head_y + 0);
    cairo_curve_to(cr, head_x - head_rx - 10, head_y - 90, head_x - 30, head_y - head_ry - 22, head_x + 30,
                   head_y - head_ry - 14);
    cairo_curve_to(cr, head_x + head_rx + 10, head_y - head_ry, head_x + head_rx + 8, head_y - 40,
                   head_x + head_rx + 2, head_y + 0);
    cairo_curve_to(cr, head_x + 60, head_y - 50, head_x - 10, head_y - 60, head_x - 30, head_y - 70);
    cairo_curve_to(cr, head_x - 50, head_y - 50, head_x - 70, head_y - 40, head_x - head_rx - 4, head_y + 0);
    cairo_close_path(cr);
}

static void hair_curly(cairo_t *cr, bool front)
{
    // Circles follow an arc in steps of about 15 degrees. The back pass uses all 15, down past the
    // temples; the front pass uses only 3 to 11, over the crown, which keeps the sides of the face
    // free.
    for (int i = front ? 3 : 0; i < (front ? 12 : 15); i++) {
        double a = M_PI * 0.92 + i * M_PI * 1.16 / 14;
        double x = head_x + (head_rx + 6) * std::cos(a), y = head_y - 14 + (head_ry + 6) * std::sin(a);
        // Without a new sub-path cairo_arc would join each circle to the previous one with a
        // straight line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, 26, 0, 2 * M_PI);
    }
    // A large circle fills the middle of the crown, which the ring of curls leaves open.
    if (!front) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, head_x, head_y - 70, 60, 0, 2 * M_PI);
    }
}

static void hair_short(cairo_t *cr)
{
    cairo_move_to(cr, head_x - head_rx - 2, head_y - 4);
    cairo_curve_to(cr, head_x - head_rx - 6, head_y - 100, head_x + head_rx + 6, head_y - 100,
                   head_x + head_rx + 2, head_y - 4);
    cairo_curve_to(cr, head_x + 60, head_y - 40, head_x - 60, head_y - 40, head_x - head_rx - 2, head_y - 4);
    cairo_close_path(cr);
}

// Starts from an empty path, so it can be called again to rebuild the same shape. Only the curls
// differ between back and front; the other styles trace one shape for both.
static void hair_path(cairo_t *cr, const Person &p, bool front)
{
    cairo_new_path(cr);
    switch (p.hair_style) {
    case HAIR_SPIKY: hair_spiky(cr); break;
    case HAIR_SWEPT: hair_swept(cr); break;
    case HAIR_PARTED: hair_parted(cr); break;
    case HAIR_CURLY: hair_curly(cr, front); break;
    case HAIR_SHORT: hair_short(cr); break;
    }
}

void portrait_hair(cairo_t *cr, const Person &p, bool front)
{
    // Overlapping curls merge into one solid area under the winding rule; even-odd would leave
    // holes where two of them cross.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    hair_path(cr, p, front);
    fill_shaded(cr, p.hair, head_x, head_y - 60, 120);
    if (front) {  // a sheen across the crown, inside the hair
        cairo_save(cr);
        // Clipping uses up the hair path and confines the sheen to the hair. cairo_restore lifts
        // the clip but does not bring the path back, so it is built again for the outline.
        cairo_clip(cr);
        cairo_arc(cr, head_x - 6, head_y - 10, head_ry * 0.92, M_PI * 1.2, M_PI * 1.48);
        cairo_set_line_width(cr, 8);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        set_color(cr, color_rgb(255, 255, 255), 0.28f);
        cairo_stroke(cr);
        cairo_restore(cr);
        hair_path(cr, p, front);
    }
    outline(cr, 4);
    if (p.hair_style == HAIR_SWEPT && front)
        swept_strands(cr);
}

void portrait_headphones(cairo_t *cr)
{
    cairo_arc(cr, head_x, head_y + 4, head_rx + 22, M_PI * 1.05, M_PI * 1.95);
    // The band is stroked twice along the same arc: 18 wide in ink, then 11 wide in grey, leaving
    // an ink edge of 3.5 on both sides.
    cairo_set_line_width(cr, 18);
    set_color(cr, ink);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 11);
    set_color(cr, color_rgb(70, 70, 90));
    cairo_stroke(cr);
    // Side is -1 and then 1, placing the cups 96 either side of head_x, over the ends of the band.
    for (int side = -1; side <= 1; side += 2) {
        rounded_rect(cr, head_x + side * (head_rx + 10) - 20, head_y - 20, 40, 70, 16);
        fill_shaded(cr, color_rgb(230, 60, 160), head_x + side * (head_rx + 10), head_y + 15, 40);
        outline(cr, 4);
    }
}

void portrait_beret(cairo_t *cr)
{
    cairo_save(cr);
    // From here to the restore, coordinates are relative to a point on the forehead, so the whole
    // beret moves and tilts together. The negative angle, about 9 degrees, raises its right side.
    cairo_translate(cr, head_x - 10, head_y - 76);
    cairo_rotate(cr, -0.16);  // worn at an angle
    cairo_move_to(cr, -92, 14);  // the band that sits on the head
    cairo_curve_to(cr, -60, 30, 60, 30, 92, 14);
    cairo_line_to(cr, 88, 2);
    cairo_curve_to(cr, 60, 16, -60, 16, -88, 2);
    cairo_close_path(cr);
    set_color(cr, color_rgb(30, 30, 90));
    cairo_fill_preserve(cr);
    outline(cr, 4);
    // The crown comes after the band and hides its upper edge.
    ellipse_path(cr, -8, -14, 118, 40);
    fill_shaded(cr, color_rgb(48, 48, 140), -8, -14, 110);
    outline(cr, 4);
    // The stalk starts 2 units inside the crown's top edge, so no gap shows.
    cairo_move_to(cr, -8, -52);
    cairo_line_to(cr, -2, -70);
    outline(cr, 5);
    cairo_restore(cr);
}

void portrait_cap(cairo_t *cr)
{
    cairo_move_to(cr, head_x - head_rx - 6, head_y - 40);
    cairo_curve_to(cr, head_x - head_rx, head_y - 150, head_x + head_rx, head_y - 150, head_x + head_rx + 6,
                   head_y - 40);
    cairo_close_path(cr);
    fill_shaded(cr, color_rgb(40, 90, 200), head_x, head_y - 90, 110);
    outline(cr, 4);
    // The peak is drawn over the dome's straight lower edge and reaches 54 beyond it on the right,
    // so the cap points that way.
    cairo_move_to(cr, head_x - head_rx - 6, head_y - 40);  // peak
    cairo_curve_to(cr, head_x - 30, head_y - 20, head_x + 60, head_y - 24, head_x + head_rx + 60, head_y - 44);
    cairo_curve_to(cr, head_x + 60, head_y - 60, head_x - 30, head_y - 56, head_x - head_rx - 6, head_y - 40);
    set_color(cr, color_rgb(30, 60, 150));
    cairo_fill_preserve(cr);
    outline(cr, 4);
    // Zeroed first, so glow_width is 0 and chrome is false: lettering_draw skips the glow and uses
    // the plain two-colour gradient.
    LetterStyle s = {};
    s.font = FONT_SANS_BOLD;
    s.size = 34;
    s.top = color_rgb(255, 240, 160);
    s.bottom = color_rgb(255, 180, 60);
    s.outline = ink;
    s.outline_width = 3;
    // If the font cannot be loaded, the letter is left out and the cap is still complete.
    lettering_draw(cr, "v", head_x, head_y - 70, s);
}
