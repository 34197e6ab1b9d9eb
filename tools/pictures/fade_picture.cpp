// pwnz.png, the picture that fades in and out: chrome and glass spheres on
// an endless chequered plain under a dusk sky, ray-traced, with the group's
// name across the sky.
#include "lettering.h"
#include "pictures.h"
#include <cmath>

// x points right, y up and z away from the viewer; the plain is y = 0.
struct V3 {
    float x, y, z;
};
static V3 v_add(V3 a, V3 b) { return V3{a.x + b.x, a.y + b.y, a.z + b.z}; }
static V3 v_sub(V3 a, V3 b) { return V3{a.x - b.x, a.y - b.y, a.z - b.z}; }
static V3 v_mul(V3 a, float k) { return V3{a.x * k, a.y * k, a.z * k}; }
static float v_dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static V3 v_norm(V3 a) { return v_mul(a, 1.0f / std::sqrt(v_dot(a, a))); }

struct Ball {
    V3 centre;
    float radius;
    Color tint;      // colour of the reflection
    float shine;     // share of reflected light
};

// Each centre's y equals the radius, so the balls rest on the plain; keep that when changing
// either.
static const Ball balls[] = {
    {{0.0f, 1.6f, 6.0f}, 1.6f, {1.0f, 0.92f, 0.85f}, 0.9f},
    {{-3.0f, 0.9f, 4.6f}, 0.9f, {1.0f, 0.45f, 0.35f}, 0.55f},
    {{2.9f, 1.0f, 4.2f}, 1.0f, {0.35f, 0.75f, 1.0f}, 0.6f},
    {{1.4f, 0.45f, 2.6f}, 0.45f, {1.0f, 0.85f, 0.3f}, 0.6f},
};
// Must match the number of entries in balls, as the loops run to it.
enum { BALL_COUNT = 4 };
// Not exactly unit length, so each use goes through v_norm.
static const V3 sun_dir = {-0.5f, 0.55f, 0.67f};  // towards the sun, low ahead

// The blend reaches full indigo at d.y of about 0.45. The power of 60 gives the tight sun, the
// power of 6 its wide halo.
static Color sky(V3 d)
{
    float h = clampf(d.y, -0.05f, 1.0f);
    Color c = color_mix(color_rgb(255, 140, 90), color_rgb(40, 30, 110), std::pow(clampf(h * 2.2f, 0, 1), 0.7f));
    float sun = std::max(0.0f, v_dot(d, v_norm(sun_dir)));
    c = color_add(c, color_scale(color_rgb(255, 200, 140), std::pow(sun, 60.0f) * 1.2f + std::pow(sun, 6.0f) * 0.25f));
    return c;
}

// Solves the ray-sphere quadratic for its nearer root; d must be unit length, because the squared
// term is taken as 1. From (0, 1.6, -4) straight along z, the first ball gives disc 2.56 and t =
// 10 - 1.6 = 8.4. Use t only when the result is true.
static bool hit_ball(V3 o, V3 d, const Ball &b, float &t)
{
    V3 oc = v_sub(o, b.centre);
    float bq = v_dot(oc, d), c = v_dot(oc, oc) - b.radius * b.radius;
    float disc = bq * bq - c;
    if (disc < 0)
        return false;
    t = -bq - std::sqrt(disc);
    // The small minimum stops a bounced ray from hitting the surface it has just left.
    return t > 0.001f;
}

static bool shadowed(V3 p)
{
    V3 l = v_norm(sun_dir);
    for (int i = 0; i < BALL_COUNT; i++) {
        float t;
        if (hit_ball(p, l, balls[i], t))
            return true;
    }
    return false;
}

// Follows one ray, with at most one reflected ray per hit. Balls recurse below depth 3 and the
// floor below depth 2, which bounds the recursion.
static Color trace(V3 o, V3 d, int depth)
{
    float best = 1e9f;
    int which = -1;
    for (int i = 0; i < BALL_COUNT; i++) {
        float t;
        if (hit_ball(o, d, balls[i], t) && t < best) {
            best = t;
            which = i;
        }
    }
    // Solves o.y + t * d.y = 0: from height 2.2 with d.y = -0.5, t is 4.4. Level or rising rays
    // get 1e9, meaning no floor.
    float floor_t = d.y < -1e-4f ? -o.y / d.y : 1e9f;
    if (which < 0 && floor_t >= 1e9f)
        return sky(d);
    if (which >= 0 && best < floor_t) {
        const Ball &b = balls[which];
        V3 p = v_add(o, v_mul(d, best));
        V3 n = v_norm(v_sub(p, b.centre));
        V3 r = v_sub(d, v_mul(n, 2 * v_dot(d, n)));
        Color refl = depth < 3 ? trace(p, r, depth + 1) : sky(r);
        float diffuse = std::max(0.0f, v_dot(n, v_norm(sun_dir)));
        Color base = color_scale(b.tint, 0.15f + 0.35f * diffuse);
        Color tinted = {refl.r * b.tint.r, refl.g * b.tint.g, refl.b * b.tint.b};
        return color_add(color_scale(base, 1 - b.shine), color_scale(tinted, b.shine));
    }
    V3 p = v_add(o, v_mul(d, floor_t));
    // floor before the cast matters: plain truncation would put -0.5 and 0.5 in the same tile,
    // doubling the tiles at zero.
    bool dark = ((int(std::floor(p.x)) + int(std::floor(p.z))) & 1) != 0;
    Color tile = dark ? color_rgb(40, 20, 80) : color_rgb(230, 220, 240);
    float light = shadowed(p) ? 0.35f : 1.0f;
    Color c = color_scale(tile, light);
    if (depth < 2) {
        V3 r = {d.x, -d.y, d.z};
        c = color_mix(c, trace(p, r, depth + 1), 0.25f);
    }
    // At distance 20 about half the tile colour has given way to the sky near the horizon, which
    // hides the plain's far edge.
    float fog = 1.0f - std::exp(-floor_t * 0.035f);
    return color_mix(c, sky(V3{d.x, 0.02f, d.z}), fog);
}

static void trace_image(Picture &pic)
{
    const V3 eye = {0.0f, 2.2f, -4.0f};
    for (int y = 0; y < pic.h; y++) {
        for (int x = 0; x < pic.w; x++) {
            Color sum = {0, 0, 0};
            for (int s = 0; s < 4; s++) {
                float sx = x + 0.25f + 0.5f * (s & 1), sy = y + 0.25f + 0.5f * (s >> 1);
                // Tied to a 640x400 picture centred on (320, 200), whatever pic.w and pic.h say.
                // The -0.12 tilts the view slightly down.
                V3 d = v_norm(V3{(sx - 320) / 400.0f, -(sy - 200) / 400.0f - 0.12f, 1.0f});
                sum = color_add(sum, trace(eye, d, 0));
            }
            pic.px[size_t(y) * pic.w + x] = pack_rgb(color_scale(sum, 0.25f));
        }
    }
}

static void letter_sky(Picture &pic)
{
    cairo_t *cr = canvas_cairo(pic);
    // If the font cannot be selected, the picture goes out without the name.
    if (lettering_select(cr, FONT_SANS_BOLD_OBLIQUE, 76)) {
        lettering_path_centered(cr, "velmo", 320, 92);
        cairo_set_line_width(cr, 6);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        set_color(cr, color_rgb(30, 10, 60), 0.8f);
        // Stroked first, so the fill covers the inner half of the line and about 3 pixels show
        // outside.
        cairo_stroke_preserve(cr);
        set_linear_gradient(cr, 0, 30, 0, 95,
                            {{0.0, 0.85, 0.95, 1.0}, {0.5, 0.35, 0.55, 0.95}, {0.52, 0.15, 0.1, 0.3},
                             {0.56, 1.0, 0.75, 0.4}, {1.0, 1.0, 0.95, 0.8}});
        cairo_fill(cr);
    }
    canvas_done(cr);
}

void draw_fade_picture(Picture &pic)
{
    // Tracing overwrites every pixel, so the lettering must come second.
    trace_image(pic);
    letter_sky(pic);
}
