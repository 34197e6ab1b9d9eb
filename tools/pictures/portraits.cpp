// The five people of the credits as drawn characters: a round backdrop
// plate in each one's colour with a motif of their craft, shoulders, head,
// hair and the details that tell them apart. The face sits in the upper
// part: the credits roll shows only the top 350 rows.
#include "lettering.h"
#include "portrait.h"
#include "pictures.h"
#include <cmath>

// Turns a number into a Person record and paints that person back to front on one cairo context.
// draw_portrait sets the order, and since later layers cover earlier ones it decides what is
// hidden: plate and motif, shoulders, neck and ears, head, face, glasses, hair, headwear. The
// helpers share the context's current path and state, so they depend on what the call before left
// there. Shoulders use fixed coordinates, while face parts are placed relative to head_x and
// head_y.
static const Color ink = figure_ink;

static void outline(cairo_t *cr, double width) { figure_outline(cr, width); }

// Callers outline the same shape right after this call, so they count on the path still being
// there; head drops it with cairo_new_path.
static void fill_shaded(cairo_t *cr, Color c, double cx, double cy, double r) { figure_fill_shaded(cr, c, cx, cy, r); }

static void ellipse_path(cairo_t *cr, double cx, double cy, double rx, double ry)
{
    figure_ellipse(cr, cx, cy, rx, ry);
}

static Person person(int who)
{
    // Zeroed first, so a case names just the flags and values it needs: the cap wearer, for one,
    // keeps a brow_tilt of 0. Skin and iris get defaults that some cases replace further down.
    Person p = {};
    p.skin = color_rgb(246, 200, 164);
    p.iris = color_rgb(70, 120, 200);
    p.seed = 100 + who;
    switch (who) {
    case 0:  // dron: the coder
        p.plate_inner = color_rgb(20, 90, 50); p.plate_outer = color_rgb(4, 24, 14);
        p.hair = color_rgb(40, 30, 34); p.hair_style = HAIR_SPIKY; p.shirt = color_rgb(40, 110, 70);
        p.iris = color_rgb(60, 150, 90); p.motif = MOTIF_CODE; p.glasses = true; p.smile = 0.35f; p.brow_tilt = -0.15f;
        break;
    case 1:  // tavi: the 3d artist
        p.plate_inner = color_rgb(40, 110, 200); p.plate_outer = color_rgb(8, 20, 60);
        p.hair = color_rgb(250, 214, 120); p.hair_style = HAIR_SWEPT; p.shirt = color_rgb(120, 60, 170);
        p.motif = MOTIF_SPHERES; p.smile = 0.7f; p.brow_tilt = 0.1f;
        break;
    case 2:  // lumbo: the planner
        p.plate_inner = color_rgb(230, 130, 40); p.plate_outer = color_rgb(70, 24, 8);
        p.hair = color_rgb(110, 62, 30); p.hair_style = HAIR_PARTED; p.shirt = color_rgb(235, 235, 240);
        p.skin = color_rgb(232, 180, 140); p.iris = color_rgb(100, 70, 40); p.motif = MOTIF_PLAN;
        p.cap = true; p.tie = true; p.smile = 0.45f;
        break;
    case 3:  // kelmot: the composer
        p.plate_inner = color_rgb(200, 50, 150); p.plate_outer = color_rgb(50, 8, 44);
        p.hair = color_rgb(200, 80, 30); p.hair_style = HAIR_CURLY; p.shirt = color_rgb(30, 30, 40);
        p.iris = color_rgb(60, 140, 90); p.motif = MOTIF_NOTES; p.headphones = true; p.beard = true;
        p.smile = 1.0f; p.brow_tilt = 0.2f;
        break;
    // Takes 4 and also numbers outside 0 to 4, so a wrong index still gives a complete person,
    // though with a seed of its own.
    default:  // rustavin: the painter
        p.plate_inner = color_rgb(240, 200, 60); p.plate_outer = color_rgb(90, 40, 10);
        p.hair = color_rgb(30, 24, 24); p.hair_style = HAIR_SHORT; p.shirt = color_rgb(200, 40, 50);
        p.skin = color_rgb(214, 160, 120); p.iris = color_rgb(80, 60, 40); p.motif = MOTIF_PAINT;
        p.beret = true; p.beard = true; p.smile = 0.55f; p.brow_tilt = 0.05f;
        break;
    }
    return p;
}

// --- the figure ---------------------------------------------------------------

static void shoulders(cairo_t *cr, const Person &p)
{
    // The outline mirrors about x 237: matching points add up to 474, such as 30 and 444 or 190
    // and 284. Keep that sum when moving a point.
    cairo_move_to(cr, 30, 400);
    cairo_curve_to(cr, 40, 310, 110, 280, 190, 268);
    cairo_line_to(cr, 284, 268);
    cairo_curve_to(cr, 364, 280, 434, 310, 444, 400);
    cairo_close_path(cr);
    fill_shaded(cr, p.shirt, 237, 330, 230);
    outline(cr, 4);
    // collar opening around the neck
    cairo_move_to(cr, 192, 268);
    // The opening dips to about y 301 at the middle, a quarter of 268 plus three quarters of 312,
    // so the tie's top at 300 meets its lower edge.
    cairo_curve_to(cr, 205, 312, 269, 312, 282, 268);
    set_color(cr, color_scale(p.skin, 0.8f));
    cairo_fill_preserve(cr);
    outline(cr, 3);
    if (p.tie) {
        cairo_move_to(cr, 228, 300);
        cairo_line_to(cr, 246, 300);
        cairo_line_to(cr, 254, 380);
        cairo_line_to(cr, 237, 400);
        cairo_line_to(cr, 220, 380);
        cairo_close_path(cr);
        set_color(cr, color_rgb(200, 40, 50));
        cairo_fill_preserve(cr);
        outline(cr, 3);
        cairo_move_to(cr, 192, 268);  // shirt collar wings
        cairo_line_to(cr, 228, 306);
        cairo_line_to(cr, 200, 318);
        cairo_close_path(cr);
        cairo_move_to(cr, 282, 268);
        cairo_line_to(cr, 246, 306);
        cairo_line_to(cr, 274, 318);
        cairo_close_path(cr);
        set_color(cr, color_rgb(255, 255, 255));
        cairo_fill_preserve(cr);
        outline(cr, 3);
    }
    if (p.motif == MOTIF_CODE) {  // hoodie strings
        cairo_move_to(cr, 215, 300);
        cairo_line_to(cr, 210, 360);
        cairo_move_to(cr, 259, 300);
        cairo_line_to(cr, 264, 360);
        set_color(cr, color_rgb(230, 230, 230));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
    }
    if (p.beret) {  // a scarf
        cairo_move_to(cr, 180, 262);
        cairo_curve_to(cr, 210, 300, 264, 300, 294, 262);
        cairo_line_to(cr, 300, 282);
        cairo_curve_to(cr, 264, 320, 210, 320, 174, 282);
        cairo_close_path(cr);
        set_color(cr, color_rgb(250, 200, 60));
        cairo_fill_preserve(cr);
        outline(cr, 3);
    }
}

static void neck_and_ears(cairo_t *cr, const Person &p)
{
    // Ends at y 290 because it is painted over the shoulders: lower down it would cover the top of
    // the tie at 300 and the scarf's upper edge, which dips to about 290 in the middle.
    cairo_rectangle(cr, 205, 220, 64, 70);
    set_color(cr, color_scale(p.skin, 0.82f));
    cairo_fill_preserve(cr);
    outline(cr, 3.5);
    for (int side = -1; side <= 1; side += 2) {
        ellipse_path(cr, head_x + side * (head_rx - 2), head_y + 12, 16, 24);
        set_color(cr, color_scale(p.skin, 0.92f));
        cairo_fill_preserve(cr);
        outline(cr, 3.5);
    }
}

// Appends three curves to the current path and clears nothing, which face_shadow relies on to
// stack two outlines. The chin's end points lie at 0.62 of head_ry and its control points at 1.02,
// so the lowest point is 0.25 * 0.62 + 0.75 * 1.02 = 0.92 of head_ry below head_y.
static void head_shape(cairo_t *cr)
{
    cairo_move_to(cr, head_x, head_y - head_ry);
    cairo_curve_to(cr, head_x + head_rx * 1.1, head_y - head_ry, head_x + head_rx * 1.05, head_y + 10,
                   head_x + head_rx * 0.8, head_y + head_ry * 0.62);
    cairo_curve_to(cr, head_x + head_rx * 0.55, head_y + head_ry * 1.02, head_x - head_rx * 0.55,
                   head_y + head_ry * 1.02, head_x - head_rx * 0.8, head_y + head_ry * 0.62);
    cairo_curve_to(cr, head_x - head_rx * 1.05, head_y + 10, head_x - head_rx * 1.1, head_y - head_ry, head_x,
                   head_y - head_ry);
    cairo_close_path(cr);
}

// A cel-shaded crescent of shadow on the side away from the light.
static void face_shadow(cairo_t *cr, const Person &p)
{
    cairo_save(cr);
    head_shape(cr);
    cairo_clip(cr);
    head_shape(cr);
    // Path points already added stay where they are, so the shift moves just the second outline,
    // 22 left and 14 up. Under the even-odd rule the overlap of the two is left empty; what
    // remains inside the head is a crescent at the right and bottom, and the clip removes the part
    // that sticks out on the other side.
    cairo_translate(cr, -22, -14);
    head_shape(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    set_color(cr, color_scale(p.skin, 0.7f), 0.7f);
    cairo_fill(cr);
    cairo_restore(cr);
}

static void head(cairo_t *cr, const Person &p)
{
    head_shape(cr);
    fill_shaded(cr, p.skin, head_x, head_y, head_ry);
    cairo_new_path(cr);
    face_shadow(cr, p);
    head_shape(cr);
    outline(cr, 4);
    if (p.beard) {
        cairo_move_to(cr, head_x - head_rx * 0.78, head_y + 28);
        cairo_curve_to(cr, head_x - head_rx * 0.7, head_y + head_ry * 1.1, head_x + head_rx * 0.7,
                       head_y + head_ry * 1.1, head_x + head_rx * 0.78, head_y + 28);
        // The upper edge dips to about 59.5 below head_y, close to the mouth that face paints over
        // it later.
        cairo_curve_to(cr, head_x + 30, head_y + 70, head_x - 30, head_y + 70, head_x - head_rx * 0.78, head_y + 28);
        set_color(cr, color_scale(p.hair, p.motif == MOTIF_NOTES ? 0.9f : 1.0f), 0.9f);
        cairo_fill_preserve(cr);
        outline(cr, 3);
    }
    for (int side = -1; side <= 1; side += 2) {  // cheeks
        ellipse_path(cr, head_x + side * 48, head_y + 40, 16, 9);
        set_color(cr, color_rgb(255, 110, 110), 0.28f);
        cairo_fill(cr);
    }
}

static void eye(cairo_t *cr, const Person &p, double x, double y)
{
    ellipse_path(cr, x, y, 20, 14);
    set_color(cr, color_rgb(255, 255, 255));
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    cairo_arc(cr, x + 2, y + 1, 10, 0, 2 * M_PI);
    fill_shaded(cr, p.iris, x + 2, y + 1, 10);
    cairo_new_path(cr);
    cairo_arc(cr, x + 2, y + 1, 5, 0, 2 * M_PI);
    set_color(cr, ink);
    cairo_fill(cr);
    cairo_arc(cr, x - 2, y - 3, 3, 0, 2 * M_PI);
    set_color(cr, color_rgb(255, 255, 255));
    cairo_fill(cr);
    cairo_restore(cr);
    outline(cr, 3);
    cairo_move_to(cr, x - 21, y - 2);  // heavy upper lid
    cairo_curve_to(cr, x - 12, y - 18, x + 12, y - 18, x + 21, y - 2);
    outline(cr, 4.5);
}

static void face(cairo_t *cr, const Person &p)
{
    const double eye_y = head_y - 2;
    for (int side = -1; side <= 1; side += 2) {
        eye(cr, p, head_x + side * 36, eye_y);
        double bx = head_x + side * 36, by = eye_y - 28;
        cairo_move_to(cr, bx - side * 18, by + side * 18 * std::sin(-p.brow_tilt) * 0 + 3);
        // Only the outer end follows brow_tilt; the inner one stays at by + 3. y grows downwards,
        // so 0.2 lifts the outer end about 3.6 and -0.15 drops it about 2.7, nearly level with the
        // inner.
        cairo_line_to(cr, bx + side * 18, by - 18 * std::sin(p.brow_tilt));
        cairo_set_line_width(cr, 7);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        set_color(cr, color_scale(p.hair, 0.7f));
        cairo_stroke(cr);
    }
    cairo_move_to(cr, head_x - 2, eye_y + 10);  // nose
    cairo_curve_to(cr, head_x - 12, eye_y + 36, head_x - 14, eye_y + 42, head_x + 4, eye_y + 44);
    outline(cr, 3);
    // A broader smile is both wider and deeper: at 0.35 the half width is 26.2 and the lower curve
    // reaches about 9 below my, at 1.0 they are 34 and 17.
    double my = head_y + 62, half = 22 + 12 * p.smile;
    cairo_move_to(cr, head_x - half, my - 4);
    cairo_curve_to(cr, head_x - half * 0.5, my + 8 + 16 * p.smile, head_x + half * 0.5, my + 8 + 16 * p.smile,
                   head_x + half, my - 4);
    // 0.7 and 1.0 pass this test, while 0.35, 0.45 and 0.55 stay a single line. The flatter curve
    // back, whose middle is at about my + 0.5, closes the mouth shape.
    if (p.smile > 0.6f) {  // open grin with teeth
        cairo_curve_to(cr, head_x + half * 0.5, my + 2, head_x - half * 0.5, my + 2, head_x - half, my - 4);
        cairo_close_path(cr);
        set_color(cr, color_rgb(120, 20, 40));
        cairo_fill_preserve(cr);
        cairo_save(cr);
        cairo_clip_preserve(cr);
        cairo_rectangle(cr, head_x - half, my - 4, half * 2, 8);
        set_color(cr, color_rgb(255, 255, 255));
        cairo_fill(cr);
        cairo_restore(cr);
    }
    outline(cr, 3.5);
}

static void glasses(cairo_t *cr)
{
    for (int side = -1; side <= 1; side += 2) {
        // 56 wide and centred on the eye at 36, a lens reaches from 8 to 64 off head_x; the bridge
        // and the arms below start from those two numbers.
        rounded_rect(cr, head_x + side * 36 - 28, head_y - 22, 56, 38, 8);
        set_color(cr, color_rgb(120, 255, 170), 0.18f);
        cairo_fill_preserve(cr);
        outline(cr, 5.5);
        cairo_move_to(cr, head_x + side * 36 - 14, head_y - 14);  // lens glint
        cairo_line_to(cr, head_x + side * 36 - 4, head_y - 14);
        cairo_set_line_width(cr, 3);
        set_color(cr, color_rgb(220, 255, 230), 0.9f);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, head_x - 8, head_y - 8);
    cairo_line_to(cr, head_x + 8, head_y - 8);
    cairo_move_to(cr, head_x - 64, head_y - 10);
    cairo_line_to(cr, head_x - head_rx - 4, head_y - 2);
    cairo_move_to(cr, head_x + 64, head_y - 10);
    cairo_line_to(cr, head_x + head_rx + 4, head_y - 2);
    outline(cr, 5);
}

void draw_portrait(Picture &pic, int who)
{
    Person p = person(who);
    pic.matte = 0x1a0d1a;
    cairo_t *cr = canvas_cairo(pic);
    portrait_plate(cr, p);
    portrait_motif(cr, p);
    shoulders(cr, p);
    neck_and_ears(cr, p);
    if (p.hair_style == HAIR_CURLY)
        portrait_hair(cr, p, false);  // curls also fall behind the head
    head(cr, p);
    face(cr, p);
    if (p.glasses)
        glasses(cr);
    // Hair comes before the headwear in both branches, so the cap or beret covers it. A person
    // with both flags would get just the cap.
    if (p.cap) {
        portrait_hair(cr, p, true);  // shows at the temples below the cap
        portrait_cap(cr);
    } else {
        portrait_hair(cr, p, true);
        if (p.beret)
            portrait_beret(cr);
    }
    if (p.headphones)
        portrait_headphones(cr);
    canvas_done(cr);
}
