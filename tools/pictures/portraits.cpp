// The five people of the credits as drawn characters: a round backdrop
// plate in each one's colour with a motif of their craft, shoulders, head,
// hair and the details that tell them apart. The face sits in the upper
// part: the credits roll shows only the top 350 rows.
#include "figure.h"
#include "lettering.h"
#include "pictures.h"
#include <cmath>

enum HairStyle { HAIR_SPIKY, HAIR_SWEPT, HAIR_PARTED, HAIR_CURLY, HAIR_SHORT };
enum Motif { MOTIF_CODE, MOTIF_SPHERES, MOTIF_PLAN, MOTIF_NOTES, MOTIF_PAINT };

struct Person {
    Color plate_inner, plate_outer;
    Color skin;
    Color hair;
    HairStyle hair_style;
    Color shirt;
    Color iris;
    Motif motif;
    bool glasses, headphones, beret, cap, beard, tie;
    float smile;       // 0 calm .. 1 wide grin
    float brow_tilt;   // radians, positive: raised at the outer ends
    uint64_t seed;
};

static const Color ink = figure_ink;
static const double head_x = 237, head_y = 158;  // centre of the face
static const double head_rx = 86, head_ry = 102;

static Person person(int who)
{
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
    default:  // rustavin: the painter
        p.plate_inner = color_rgb(240, 200, 60); p.plate_outer = color_rgb(90, 40, 10);
        p.hair = color_rgb(30, 24, 24); p.hair_style = HAIR_SHORT; p.shirt = color_rgb(200, 40, 50);
        p.skin = color_rgb(214, 160, 120); p.iris = color_rgb(80, 60, 40); p.motif = MOTIF_PAINT;
        p.beret = true; p.beard = true; p.smile = 0.55f; p.brow_tilt = 0.05f;
        break;
    }
    return p;
}

static void outline(cairo_t *cr, double width) { figure_outline(cr, width); }

static void ellipse_path(cairo_t *cr, double cx, double cy, double rx, double ry)
{
    figure_ellipse(cr, cx, cy, rx, ry);
}

static void fill_shaded(cairo_t *cr, Color c, double cx, double cy, double r) { figure_fill_shaded(cr, c, cx, cy, r); }

// --- the plate and its motif ------------------------------------------------

static void plate(cairo_t *cr, const Person &p)
{
    ellipse_path(cr, 237, 178, 190, 178);
    cairo_pattern_t *g = cairo_pattern_create_radial(237, 150, 20, 237, 178, 200);
    cairo_pattern_add_color_stop_rgb(g, 0, p.plate_inner.r, p.plate_inner.g, p.plate_inner.b);
    cairo_pattern_add_color_stop_rgb(g, 1, p.plate_outer.r, p.plate_outer.g, p.plate_outer.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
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
        if (std::fabs(x - head_x) < 120 && y > 40)
            x = x < head_x ? x - 80 : x + 80;
        cairo_save(cr);
        cairo_push_group(cr);
        lettering_draw(cr, bits[rng_next(rng) % 10], x, y, s);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, rng_range(rng, 0.3f, 0.8f));
        cairo_restore(cr);
    }
}

static void chrome_ball(cairo_t *cr, double x, double y, double r, Color tint)
{
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_pattern_t *g = cairo_pattern_create_linear(0, y - r, 0, y + r);
    Color hi = color_mix(tint, color_rgb(255, 255, 255), 0.7f);
    cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(g, 0.48, tint.r * 0.6, tint.g * 0.6, tint.b * 0.8);
    cairo_pattern_add_color_stop_rgb(g, 0.52, 0.08, 0.05, 0.15);
    cairo_pattern_add_color_stop_rgb(g, 1, tint.r, tint.g * 0.9, tint.b * 0.7);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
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

static void motif(cairo_t *cr, const Person &p)
{
    Rng rng = {p.seed};
    cairo_save(cr);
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

// --- the figure ---------------------------------------------------------------

static void shoulders(cairo_t *cr, const Person &p)
{
    cairo_move_to(cr, 30, 400);
    cairo_curve_to(cr, 40, 310, 110, 280, 190, 268);
    cairo_line_to(cr, 284, 268);
    cairo_curve_to(cr, 364, 280, 434, 310, 444, 400);
    cairo_close_path(cr);
    fill_shaded(cr, p.shirt, 237, 330, 230);
    outline(cr, 4);
    // collar opening around the neck
    cairo_move_to(cr, 192, 268);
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

static void head(cairo_t *cr, const Person &p)
{
    head_shape(cr);
    fill_shaded(cr, p.skin, head_x, head_y, head_ry);
    outline(cr, 4);
    if (p.beard) {
        cairo_move_to(cr, head_x - head_rx * 0.78, head_y + 28);
        cairo_curve_to(cr, head_x - head_rx * 0.7, head_y + head_ry * 1.1, head_x + head_rx * 0.7,
                       head_y + head_ry * 1.1, head_x + head_rx * 0.78, head_y + 28);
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
        cairo_line_to(cr, bx + side * 18, by - 18 * std::sin(p.brow_tilt));
        cairo_set_line_width(cr, 7);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        set_color(cr, color_scale(p.hair, 0.7f));
        cairo_stroke(cr);
    }
    cairo_move_to(cr, head_x - 2, eye_y + 10);  // nose
    cairo_curve_to(cr, head_x - 12, eye_y + 36, head_x - 14, eye_y + 42, head_x + 4, eye_y + 44);
    outline(cr, 3);
    double my = head_y + 62, half = 22 + 12 * p.smile;
    cairo_move_to(cr, head_x - half, my - 4);
    cairo_curve_to(cr, head_x - half * 0.5, my + 8 + 16 * p.smile, head_x + half * 0.5, my + 8 + 16 * p.smile,
                   head_x + half, my - 4);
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

// --- hair and headwear ------------------------------------------------------

static void hair_spiky(cairo_t *cr)
{
    cairo_move_to(cr, head_x - head_rx - 6, head_y - 10);
    const int spikes = 9;
    for (int i = 0; i <= spikes; i++) {
        double a = M_PI + i * M_PI / spikes;
        double r1 = 1.0, r2 = 1.42 + 0.12 * ((i * 7) % 3);
        double ax = head_x + head_rx * 1.08 * r1 * std::cos(a), ay = head_y - 18 + head_ry * r1 * std::sin(a);
        double bx = head_x + head_rx * r2 * std::cos(a + M_PI / spikes / 2);
        double by = head_y - 18 + head_ry * 1.05 * r2 * std::sin(a + M_PI / spikes / 2);
        cairo_line_to(cr, ax, ay);
        if (i < spikes)
            cairo_line_to(cr, bx, by);
    }
    cairo_line_to(cr, head_x + head_rx + 6, head_y - 10);
    cairo_curve_to(cr, head_x + 40, head_y - 60, head_x - 40, head_y - 50, head_x - head_rx - 6, head_y - 10);
    cairo_close_path(cr);
}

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
    for (int i = front ? 3 : 0; i < (front ? 12 : 15); i++) {
        double a = M_PI * 0.92 + i * M_PI * 1.16 / 14;
        double x = head_x + (head_rx + 6) * std::cos(a), y = head_y - 14 + (head_ry + 6) * std::sin(a);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, 26, 0, 2 * M_PI);
    }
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

static void hair(cairo_t *cr, const Person &p, bool front)
{
    cairo_new_path(cr);
    switch (p.hair_style) {
    case HAIR_SPIKY: hair_spiky(cr); break;
    case HAIR_SWEPT: hair_swept(cr); break;
    case HAIR_PARTED: hair_parted(cr); break;
    case HAIR_CURLY: hair_curly(cr, front); break;
    case HAIR_SHORT: hair_short(cr); break;
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    fill_shaded(cr, p.hair, head_x, head_y - 60, 120);
    outline(cr, 4);
    if (p.hair_style == HAIR_SWEPT && front)
        swept_strands(cr);
}

static void headphones(cairo_t *cr)
{
    cairo_arc(cr, head_x, head_y + 4, head_rx + 22, M_PI * 1.05, M_PI * 1.95);
    cairo_set_line_width(cr, 18);
    set_color(cr, ink);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 11);
    set_color(cr, color_rgb(70, 70, 90));
    cairo_stroke(cr);
    for (int side = -1; side <= 1; side += 2) {
        rounded_rect(cr, head_x + side * (head_rx + 10) - 20, head_y - 20, 40, 70, 16);
        fill_shaded(cr, color_rgb(230, 60, 160), head_x + side * (head_rx + 10), head_y + 15, 40);
        outline(cr, 4);
    }
}

static void beret(cairo_t *cr)
{
    ellipse_path(cr, head_x - 14, head_y - 88, 112, 40);
    fill_shaded(cr, color_rgb(40, 40, 120), head_x - 14, head_y - 88, 110);
    outline(cr, 4);
    cairo_move_to(cr, head_x - 14, head_y - 126);
    cairo_line_to(cr, head_x - 8, head_y - 144);
    outline(cr, 5);
}

static void cap(cairo_t *cr)
{
    cairo_move_to(cr, head_x - head_rx - 6, head_y - 40);
    cairo_curve_to(cr, head_x - head_rx, head_y - 150, head_x + head_rx, head_y - 150, head_x + head_rx + 6,
                   head_y - 40);
    cairo_close_path(cr);
    fill_shaded(cr, color_rgb(40, 90, 200), head_x, head_y - 90, 110);
    outline(cr, 4);
    cairo_move_to(cr, head_x - head_rx - 6, head_y - 40);  // peak
    cairo_curve_to(cr, head_x - 30, head_y - 20, head_x + 60, head_y - 24, head_x + head_rx + 60, head_y - 44);
    cairo_curve_to(cr, head_x + 60, head_y - 60, head_x - 30, head_y - 56, head_x - head_rx - 6, head_y - 40);
    set_color(cr, color_rgb(30, 60, 150));
    cairo_fill_preserve(cr);
    outline(cr, 4);
    LetterStyle s = {};
    s.font = FONT_SANS_BOLD;
    s.size = 34;
    s.top = color_rgb(255, 240, 160);
    s.bottom = color_rgb(255, 180, 60);
    s.outline = ink;
    s.outline_width = 3;
    lettering_draw(cr, "v", head_x, head_y - 70, s);
}

void draw_portrait(Picture &pic, int who)
{
    Person p = person(who);
    pic.matte = 0x1a0d1a;
    cairo_t *cr = canvas_cairo(pic);
    plate(cr, p);
    motif(cr, p);
    shoulders(cr, p);
    neck_and_ears(cr, p);
    if (p.hair_style == HAIR_CURLY)
        hair(cr, p, false);  // curls also fall behind the head
    head(cr, p);
    face(cr, p);
    if (p.glasses)
        glasses(cr);
    if (p.cap) {
        hair(cr, p, true);  // shows at the temples below the cap
        cap(cr);
    } else {
        hair(cr, p, true);
        if (p.beret)
            beret(cr);
    }
    if (p.headphones)
        headphones(cr);
    canvas_done(cr);
}
