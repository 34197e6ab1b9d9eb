/*
 * Prepares pixel buffers, lends them to cairo for drawing, and supplies the arithmetic for colour,
 * noise, glow, gradients and dithering. A picture is sized first, because a drawing context points
 * straight into its pixel vector; closing the context flushes the drawing before the pixels are
 * read or changed directly. Colours are worked on as floats that may leave 0..1 and are clamped
 * only when packed. Random and noise results depend only on the caller's generator or seed, so a
 * picture can be repeated.
 */
#include "canvas.h"
#include <algorithm>
#include <cmath>

void picture_init(Picture &pic, const char *name, int w, int h, PictureFormat format, int key)
{
    pic.name = name;
    pic.w = w;
    pic.h = h;
    // Clears every pixel to transparent and may move the buffer, so no cairo context may be open
    // on the picture here.
    pic.px.assign(size_t(w) * h, 0);
    pic.format = format;
    pic.key = key;
}

cairo_t *canvas_cairo(Picture &pic)
{
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(pic.px.data()), CAIRO_FORMAT_ARGB32, pic.w, pic.h, pic.w * 4);
    cairo_t *cr = cairo_create(surface);
    // The context holds its own reference, so the surface lives until canvas_done destroys the
    // context.
    cairo_surface_destroy(surface);
    return cr;
}

void canvas_done(cairo_t *cr)
{
    cairo_surface_t *surface = cairo_get_target(cr);
    cairo_surface_flush(surface);
    cairo_destroy(cr);
}

static int to_byte(float v)
{
    // Adding a half rounds to the nearest level: 0.5 gives 128. The clamp catches sums above 1,
    // such as those add_glow makes.
    int b = int(v * 255.0f + 0.5f);
    return b < 0 ? 0 : (b > 255 ? 255 : b);
}

uint32_t pack_rgb(Color c)
{
    return 0xFF000000u | (uint32_t(to_byte(c.r)) << 16) | (uint32_t(to_byte(c.g)) << 8) | uint32_t(to_byte(c.b));
}

Color unpack_rgb(uint32_t argb)
{
    return Color{((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f};
}

Color color_rgb(int r, int g, int b) { return Color{r / 255.0f, g / 255.0f, b / 255.0f}; }

Color color_mix(Color a, Color b, float t)
{
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color color_scale(Color c, float k) { return Color{c.r * k, c.g * k, c.b * k}; }
Color color_add(Color a, Color b) { return Color{a.r + b.r, a.g + b.g, a.b + b.b}; }
float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float angle_of(float y, float x) { return float(std::atan2(double(y), double(x))); }

float smoothstep(float e0, float e1, float x)
{
    // The edges may be given in falling order: with 1.0 and 0.75, x = 1 gives 0 and x = 0.75 gives
    // 1. Equal edges would divide by zero.
    float t = clampf((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

uint64_t rng_next(Rng &rng)
{
    uint64_t z = (rng.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps 24 bits, which a float holds exactly, so the result cannot round up to 1.
float rng_float(Rng &rng) { return float(rng_next(rng) >> 40) / float(1 << 24); }
float rng_range(Rng &rng, float lo, float hi) { return lo + (hi - lo) * rng_float(rng); }

static float lattice(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float noise2(float x, float y, uint32_t seed)
{
    // Floor, not truncation, keeps cells even across zero: x = -0.25 falls in cell -1 at 0.75.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fbm2(float x, float y, int octaves, uint32_t seed)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; i++) {
        sum += amp * noise2(x, y, seed + uint32_t(i) * 101u);
        norm += amp;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f - 9.7f;
        amp *= 0.5f;
    }
    // Dividing by the summed weights (0.875 for three octaves) keeps the range of noise2; at least
    // one octave is needed.
    return sum / norm;
}

void add_glow(Picture &pic, float cx, float cy, float radius, Color c, float strength)
{
    // Three radii is where the fade below reaches zero, at squared distance 9, so the box cuts no
    // visible edge.
    int x0 = int(cx - radius * 3), x1 = int(cx + radius * 3);
    int y0 = int(cy - radius * 3), y1 = int(cy + radius * 3);
    for (int y = y0 < 0 ? 0 : y0; y <= y1 && y < pic.h; y++) {
        for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < pic.w; x++) {
            float dx = (x - cx) / radius, dy = (y - cy) / radius;
            float k = strength / (1.0f + 4.0f * (dx * dx + dy * dy));
            k *= 1.0f - smoothstep(4.0f, 9.0f, dx * dx + dy * dy);
            if (k * std::max(c.r, std::max(c.g, c.b)) < 0.5f / 255.0f)
                continue;  // leaves untouched pixels (and transparent ones) as they are
            uint32_t &p = pic.px[size_t(y) * pic.w + x];
            Color base = unpack_rgb(p);
            p = pack_rgb(color_add(base, color_scale(c, k)));
        }
    }
}

void set_color(cairo_t *cr, Color c, float alpha)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void rounded_rect(cairo_t *cr, double x, double y, double w, double h, double r)
{
    // Without a new sub-path, cairo would draw a line from the current point to the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

static void set_gradient(cairo_t *cr, cairo_pattern_t *gradient, const std::vector<GradientStop> &stops)
{
    for (const GradientStop &stop : stops)
        cairo_pattern_add_color_stop_rgba(gradient, stop.at, stop.r, stop.g, stop.b, stop.a);
    // The context takes its own reference, so the destroy below drops only the creator's.
    cairo_set_source(cr, gradient);
    cairo_pattern_destroy(gradient);
}

void set_linear_gradient(cairo_t *cr, double x0, double y0, double x1, double y1,
                         const std::vector<GradientStop> &stops)
{
    set_gradient(cr, cairo_pattern_create_linear(x0, y0, x1, y1), stops);
}

void set_radial_gradient(cairo_t *cr, double x0, double y0, double r0, double x1, double y1, double r1,
                         const std::vector<GradientStop> &stops)
{
    set_gradient(cr, cairo_pattern_create_radial(x0, y0, r0, x1, y1, r1), stops);
}

static int dither_channel(int value, int bits, int threshold)
{
    int step = 1 << (8 - bits);
    // The threshold adds from 0 to just under one step. With 5 bits, value 100 gives level 12 at
    // threshold 0 and 13 at threshold 8.
    int level = (value + threshold * step / 16) >> (8 - bits);
    int top = (1 << bits) - 1;
    // Bright values can overshoot: 255 + 7 gives level 32, one above the 5-bit top.
    if (level > top)
        level = top;
    return (level << (8 - bits)) | (level >> (2 * bits - 8));  // repeat the top bits below
}

void dither_to_rgb565(Picture &pic)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < pic.h; y++) {
        for (int x = 0; x < pic.w; x++) {
            uint32_t &p = pic.px[size_t(y) * pic.w + x];
            int t = bayer[y & 3][x & 3];
            int r = dither_channel((p >> 16) & 255, 5, t);
            int g = dither_channel((p >> 8) & 255, 6, t);
            int b = dither_channel(p & 255, 5, t);
            p = (p & 0xFF000000u) | uint32_t(r << 16 | g << 8 | b);
        }
    }
}
