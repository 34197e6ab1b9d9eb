// Grass: the short sequence where a meadow grows up over a summer dusk and
// sweeps the screen green, and the single tuft stamped over the tunnel.
#include "figure.h"
#include "pictures.h"
#include "assets/asset_handles.h"
#include <cmath>

struct Blade {
    float x;         // root column
    float height;    // full height in pixels
    float lean;      // horizontal reach of the tip at full height
    float width;     // root width
    float delay;     // 0..1: when it starts to grow
    Color color;
};

static Blade random_blade(Rng &rng, float x, float max_height)
{
    Blade b;
    b.x = x;
    b.height = max_height * rng_range(rng, 0.55f, 1.0f);
    b.lean = rng_range(rng, -0.35f, 0.35f) * b.height;
    b.width = rng_range(rng, 5.0f, 11.0f);
    b.delay = rng_float(rng);
    b.color = color_mix(color_rgb(30, 110, 30), color_rgb(150, 220, 60), rng_float(rng));
    return b;
}

// Draws one blade rising from (x, base) with the given grown fraction and sway.
static void draw_blade(cairo_t *cr, const Blade &b, float base, float grown, float sway)
{
    if (grown <= 0.01f)
        return;
    float h = b.height * grown, tip_x = b.x + (b.lean + sway) * grown;
    cairo_move_to(cr, b.x - b.width / 2, base);
    cairo_curve_to(cr, b.x - b.width / 2, base - h * 0.5f, tip_x - 2, base - h * 0.8f, tip_x, base - h);
    cairo_curve_to(cr, tip_x + 2, base - h * 0.8f, b.x + b.width / 2, base - h * 0.5f, b.x + b.width / 2, base);
    cairo_close_path(cr);
    Color dark = color_scale(b.color, 0.4f);
    Color light = color_mix(b.color, color_rgb(240, 255, 170), 0.35f);
    set_linear_gradient(cr, 0, base, 0, base - h,
                        {{0, dark.r, dark.g, dark.b}, {0.6, b.color.r, b.color.g, b.color.b},
                         {1, light.r, light.g, light.b}});
    cairo_fill_preserve(cr);
    set_color(cr, color_rgb(10, 40, 12), 0.8f);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

static void dusk(cairo_t *cr, float progress)
{
    set_linear_gradient(cr, 0, 0, 0, 400, {{0, 0.10, 0.12, 0.35}, {0.6, 0.85, 0.45, 0.40}, {1, 1.0, 0.80, 0.45}});
    cairo_paint(cr);
    cairo_arc(cr, 470, 300 - 60 * progress, 46, 0, 2 * M_PI);  // the sun climbs as the grass grows
    set_color(cr, color_rgb(255, 240, 190));
    cairo_fill(cr);
}

void draw_grass_frame(Picture &pic, int frame)
{
    float progress = float(frame) / (GRASS_FRAME_COUNT - 1);
    cairo_t *cr = canvas_cairo(pic);
    dusk(cr, progress);
    Rng rng = {9001};
    for (int layer = 0; layer < 4; layer++) {  // back layers short and dark, front ones tall
        float base = 400 + layer * 6.0f;
        float max_height = 220 + layer * 90.0f;
        for (int i = 0; i < 110; i++) {
            Blade b = random_blade(rng, rng_range(rng, -20, 660), max_height);
            b.color = color_scale(b.color, 0.55f + 0.15f * layer);
            float start = b.delay * 0.45f + layer * 0.08f;
            float grown = smoothstep(start, start + 0.5f, progress * 1.05f);
            float sway = 18.0f * std::sin(frame * 0.9f + b.x * 0.02f + layer);
            draw_blade(cr, b, base, grown, sway);
        }
    }
    canvas_done(cr);
}

void draw_grass_sprite(Picture &pic)
{
    pic.matte = 0x0a280c;
    cairo_t *cr = canvas_cairo(pic);
    Rng rng = {777};
    for (int i = 0; i < 70; i++) {
        float x = 121 + 90 * (rng_float(rng) + rng_float(rng) - 1.0f);
        float centre = 1.0f - std::fabs(x - 121) / 130.0f;
        Blade b = random_blade(rng, x, 160 + 220 * centre);
        b.lean = (x - 121) * rng_range(rng, 0.2f, 0.7f);
        draw_blade(cr, b, 404, 1.0f, 0.0f);
    }
    for (int i = 0; i < 4; i++) {  // a few flowers on tall stems
        float x = rng_range(rng, 60, 180), y = rng_range(rng, 90, 220);
        cairo_move_to(cr, x, 404);
        cairo_curve_to(cr, x, 300, x + 10, y + 60, x, y);
        cairo_set_line_width(cr, 3);
        set_color(cr, color_rgb(40, 120, 40));
        cairo_stroke(cr);
        for (int k = 0; k < 5; k++) {
            double a = k * 2 * M_PI / 5;
            figure_ellipse(cr, x + 8 * std::cos(a), y + 8 * std::sin(a), 6, 6);
        }
        set_color(cr, i % 2 ? color_rgb(255, 255, 255) : color_rgb(255, 120, 200));
        cairo_fill(cr);
        cairo_arc(cr, x, y, 5, 0, 2 * M_PI);
        set_color(cr, color_rgb(255, 210, 40));
        cairo_fill(cr);
    }
    canvas_done(cr);
}
