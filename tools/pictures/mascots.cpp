// The tunnel's mascots, keyed on black: a duck in sunglasses and a
// squirrel with an acorn. Bold outlines and bright colours, so that they
// read clearly over the flickering tunnel.
#include "figure.h"
#include "pictures.h"
#include <cmath>

// Traces the body and then the wing on top of it. Each part is filled before it is outlined, so
// that the fill does not cover the inner half of the line.
static void duck_body(cairo_t *cr)
{
    // Each curve starts where the last one ended, and the final curve returns to (60, 150). Moving
    // a joint means changing the end point of one curve and checking the control points on both
    // sides, or the outline gets a kink.
    cairo_move_to(cr, 60, 150);  // body with a tail tip at the left
    cairo_curve_to(cr, 40, 120, 40, 110, 30, 96);
    cairo_curve_to(cr, 70, 108, 100, 120, 130, 118);
    cairo_curve_to(cr, 200, 112, 250, 150, 236, 196);
    cairo_curve_to(cr, 220, 240, 110, 244, 76, 214);
    cairo_curve_to(cr, 56, 196, 52, 172, 60, 150);
    cairo_close_path(cr);
    figure_fill_shaded(cr, color_rgb(255, 214, 40), 150, 170, 110);
    figure_outline(cr, 5);
    cairo_move_to(cr, 96, 160);  // wing
    cairo_curve_to(cr, 120, 140, 170, 140, 190, 168);
    cairo_curve_to(cr, 170, 200, 130, 204, 100, 190);
    cairo_curve_to(cr, 112, 184, 116, 176, 96, 160);
    cairo_close_path(cr);
    figure_fill_shaded(cr, color_rgb(250, 180, 30), 150, 175, 60);
    figure_outline(cr, 4);
}

// Later parts cover earlier ones: the beak overlaps the head's right side, and the sunglasses go
// over the face.
static void duck_head(cairo_t *cr)
{
    figure_ellipse(cr, 196, 86, 54, 52);
    figure_fill_shaded(cr, color_rgb(255, 220, 50), 196, 86, 56);
    figure_outline(cr, 5);
    cairo_move_to(cr, 236, 98);  // beak
    cairo_curve_to(cr, 262, 86, 292, 92, 290, 106);
    cairo_curve_to(cr, 288, 124, 254, 128, 232, 118);
    cairo_close_path(cr);
    figure_fill_shaded(cr, color_rgb(255, 130, 30), 262, 106, 30);
    figure_outline(cr, 4);
    // An open curve across the beak, stroked only, which parts its upper and lower halves.
    cairo_move_to(cr, 240, 108);
    cairo_curve_to(cr, 260, 110, 276, 108, 288, 104);
    figure_outline(cr, 3);
    // The bar goes in before the lenses, which then hide most of it. What remains is the piece
    // left of x 160 and the bridge between the lenses.
    cairo_move_to(cr, 150, 72);  // sunglasses
    cairo_line_to(cr, 252, 66);
    figure_outline(cr, 6);
    for (int i = 0; i < 2; i++) {
        // The lenses reach from x - 22 to x + 20, so they span 160 to 202 and 206 to 248, with a
        // gap of 4 for the bridge.
        double x = i == 0 ? 182 : 228;
        cairo_move_to(cr, x - 22, 68);
        cairo_line_to(cr, x + 20, 66);
        cairo_curve_to(cr, x + 20, 90, x + 8, 96, x - 4, 96);
        cairo_curve_to(cr, x - 18, 96, x - 24, 84, x - 22, 68);
        cairo_close_path(cr);
        // The gradient ends at 66 and 96, the top and bottom of the lens shape; move them
        // together.
        set_linear_gradient(cr, 0, 66, 0, 96, {{0, 0.25, 0.2, 0.5}, {1, 0.9, 0.3, 0.6}});
        cairo_fill_preserve(cr);
        figure_outline(cr, 4);
        cairo_move_to(cr, x - 14, 74);
        cairo_line_to(cr, x - 4, 74);
        cairo_set_line_width(cr, 3);
        set_color(cr, color_rgb(255, 255, 255));
        cairo_stroke(cr);
    }
    // The path is left open at its base. Cairo closes it for filling but not for stroking, so no
    // line separates the tuft from the head.
    cairo_move_to(cr, 176, 36);  // a tuft on top
    cairo_curve_to(cr, 172, 18, 186, 14, 190, 28);
    cairo_curve_to(cr, 194, 16, 206, 20, 200, 36);
    figure_fill_shaded(cr, color_rgb(255, 220, 50), 188, 26, 14);
    figure_outline(cr, 3.5);
}

// Both feet use one shape shifted by 50: the toes span 98 to 144 and 148 to 194. The legs start at
// y 226, slightly above the belly's lower edge, so the body drawn afterwards hides their tops.
static void duck_feet(cairo_t *cr)
{
    for (int i = 0; i < 2; i++) {
        double x = i == 0 ? 120 : 170;
        cairo_move_to(cr, x, 226);
        cairo_line_to(cr, x - 4, 240);
        cairo_line_to(cr, x - 22, 246);
        cairo_line_to(cr, x + 24, 246);
        cairo_line_to(cr, x + 8, 240);
        cairo_line_to(cr, x + 10, 226);
        cairo_close_path(cr);
        set_color(cr, color_rgb(255, 130, 30));
        cairo_fill_preserve(cr);
        figure_outline(cr, 3.5);
    }
}

void draw_duck(Picture &pic)
{
    // Partly covered edge pixels are blended onto this dark colour when the picture is written,
    // which keeps a light fringe from showing around the figure.
    pic.matte = 0x1a0d1a;
    cairo_t *cr = canvas_cairo(pic);
    // Painted from back to front: the body has to cover the tops of the legs, and the head the
    // front of the body.
    duck_feet(cr);
    duck_body(cr);
    duck_head(cr);
    canvas_done(cr);
}

// The closing line runs straight from (150, 170) to (150, 210). It lies inside the body ellipse,
// which is drawn later and hides it.
static void squirrel_tail(cairo_t *cr)
{
    cairo_move_to(cr, 150, 210);
    cairo_curve_to(cr, 60, 230, 10, 170, 30, 100);
    cairo_curve_to(cr, 44, 40, 120, 10, 150, 50);
    cairo_curve_to(cr, 170, 80, 130, 96, 116, 80);
    cairo_curve_to(cr, 100, 110, 90, 150, 150, 170);
    cairo_close_path(cr);
    figure_fill_shaded(cr, color_rgb(220, 110, 40), 80, 110, 110);
    figure_outline(cr, 5);
    // A thick stroke with round ends instead of a filled shape. Its lower end at (140, 192) also
    // disappears under the body, and the slight transparency lets the tail's shading through.
    cairo_move_to(cr, 140, 192);  // a lighter inner curl
    cairo_curve_to(cr, 70, 200, 40, 150, 52, 104);
    cairo_curve_to(cr, 62, 64, 110, 40, 134, 58);
    cairo_set_line_width(cr, 9);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    set_color(cr, color_rgb(255, 170, 90), 0.8f);
    cairo_stroke(cr);
}

static void squirrel_body(cairo_t *cr)
{
    figure_ellipse(cr, 180, 176, 52, 58);
    figure_fill_shaded(cr, color_rgb(200, 100, 40), 180, 176, 60);
    figure_outline(cr, 5);
    figure_ellipse(cr, 190, 186, 28, 38);  // belly
    set_color(cr, color_rgb(255, 228, 180));
    cairo_fill_preserve(cr);
    figure_outline(cr, 3);
    // Both feet are gathered in one path and shaded together around x 185, midway between their
    // centres. They span 134 to 186 and 184 to 236, so they just overlap.
    figure_ellipse(cr, 160, 232, 26, 12);  // feet
    figure_ellipse(cr, 210, 234, 26, 12);
    figure_fill_shaded(cr, color_rgb(190, 90, 36), 185, 232, 40);
    figure_outline(cr, 4);
}

// The nut comes first, the cap hides its top above y 160 and overhangs it by 3 on each side, and
// the paws go last so that they seem to grip it.
static void acorn(cairo_t *cr)
{
    figure_ellipse(cr, 214, 168, 17, 21);
    figure_fill_shaded(cr, color_rgb(200, 150, 70), 214, 170, 22);
    figure_outline(cr, 3.5);
    cairo_move_to(cr, 194, 160);
    cairo_curve_to(cr, 196, 140, 232, 140, 234, 160);
    cairo_close_path(cr);
    set_color(cr, color_rgb(120, 70, 30));
    cairo_fill_preserve(cr);
    figure_outline(cr, 3.5);
    for (int i = 0; i < 2; i++) {  // paws holding it
        figure_ellipse(cr, i == 0 ? 198 : 230, 178, 10, 8);
        figure_fill_shaded(cr, color_rgb(210, 110, 50), i == 0 ? 198 : 230, 178, 12);
        figure_outline(cr, 3);
    }
}

// The ears are drawn before the head, whose ellipse hides most of their flat bases at y 76.
static void squirrel_head(cairo_t *cr)
{
    for (int i = 0; i < 2; i++) {  // ears with tufts
        double x = i == 0 ? 176 : 226;
        cairo_move_to(cr, x - 14, 76);
        cairo_line_to(cr, x - 2, 30);
        cairo_line_to(cr, x + 2, 22);
        cairo_line_to(cr, x + 6, 32);
        cairo_line_to(cr, x + 14, 76);
        cairo_close_path(cr);
        figure_fill_shaded(cr, color_rgb(210, 105, 40), x, 50, 30);
        figure_outline(cr, 4);
    }
    figure_ellipse(cr, 204, 102, 50, 44);
    figure_fill_shaded(cr, color_rgb(215, 110, 44), 204, 102, 54);
    figure_outline(cr, 5);
    // The muzzle sits 22 to the right of the head's centre and the nose close to the head's right
    // edge, which turns the face to the right.
    figure_ellipse(cr, 226, 118, 26, 18);  // muzzle
    set_color(cr, color_rgb(255, 228, 180));
    cairo_fill_preserve(cr);
    figure_outline(cr, 3);
    figure_ellipse(cr, 246, 110, 7, 5);  // nose
    set_color(cr, figure_ink);
    cairo_fill(cr);
    // Each eye is white, then pupil, then highlight. The pupil is shifted 3 to the right, so the
    // gaze follows the nose.
    for (int i = 0; i < 2; i++) {  // big eyes
        double x = i == 0 ? 190 : 224;
        figure_ellipse(cr, x, 92, 12, 15);
        set_color(cr, color_rgb(255, 255, 255));
        cairo_fill_preserve(cr);
        figure_outline(cr, 3);
        figure_ellipse(cr, x + 3, 94, 7, 9);
        set_color(cr, figure_ink);
        cairo_fill(cr);
        figure_ellipse(cr, x + 1, 90, 2.5, 3);
        set_color(cr, color_rgb(255, 255, 255));
        cairo_fill(cr);
    }
    cairo_move_to(cr, 222, 128);  // smile with one tooth
    cairo_curve_to(cr, 230, 136, 240, 134, 246, 126);
    figure_outline(cr, 3);
    // The tooth's top at y 131 is just above the lowest part of the smile, near 133, so its white
    // covers the mouth line there.
    cairo_rectangle(cr, 230, 131, 7, 7);
    set_color(cr, color_rgb(255, 255, 255));
    cairo_fill_preserve(cr);
    figure_outline(cr, 2);
}

void draw_squirrel(Picture &pic)
{
    pic.matte = 0x1a0d1a;
    cairo_t *cr = canvas_cairo(pic);
    // Painted from back to front: the body hides the tail's root, the acorn lies on the belly, and
    // the head covers the top of the body.
    squirrel_tail(cr);
    squirrel_body(cr);
    acorn(cr);
    squirrel_head(cr);
    canvas_done(cr);
}
