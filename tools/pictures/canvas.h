// Pictures in the making: a 32-bit ARGB pixel buffer that cairo can draw
// on, plus the small raster and colour helpers every picture family uses.
#pragma once
#include <cairo.h>
#include <cstdint>
#include <string>
#include <vector>

// How a picture is stored on disk.
enum PictureFormat {
    FORMAT_PALETTED,    // 8-bit indices, quantized and dithered
    FORMAT_TRUECOLOR,   // 24-bit RGB
};

// Pixels are cairo's ARGB32 (premultiplied, 0xAARRGGBB). Alpha below
// `opaque_from` marks a transparent pixel in a keyed picture; partly covered
// pixels above it are flattened onto `matte`.
struct Picture {
    std::string name;   // file name, e.g. "god.png"
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    PictureFormat format = FORMAT_PALETTED;
    int key = -1;        // raw colour key value, -1 when the picture is opaque
    uint32_t matte = 0x101018;
    int opaque_from = 100;
    int quantize_speed = 4;   // libimagequant: 1 best .. 10 fastest
};

struct Color {
    float r, g, b;  // 0..1
};

void picture_init(Picture &pic, const char *name, int w, int h, PictureFormat format, int key);

// A cairo context drawing straight into the picture's pixels; free with
// canvas_done.
cairo_t *canvas_cairo(Picture &pic);
void canvas_done(cairo_t *cr);

uint32_t pack_rgb(Color c);          // opaque pixel
Color unpack_rgb(uint32_t argb);     // premultiplied colour as stored
Color color_rgb(int r, int g, int b);
Color color_mix(Color a, Color b, float t);
Color color_scale(Color c, float k);
Color color_add(Color a, Color b);
float clampf(float v, float lo, float hi);
float smoothstep(float e0, float e1, float x);
// The angle of (x, y), as atan2f gives it where it is correctly rounded:
// glibc 2.41's is, 2.36's is not, and a last bit apart in an input the
// quantiser can spread over a whole picture. Computed in double and rounded
// once, it is the same float on both.
float angle_of(float y, float x);

// Small deterministic generator (splitmix64); every picture seeds its own.
struct Rng {
    uint64_t state;
};
uint64_t rng_next(Rng &rng);
float rng_float(Rng &rng);                  // [0, 1)
float rng_range(Rng &rng, float lo, float hi);

// Smooth value noise in [0, 1] and its fractal sum; `seed` picks the field.
float noise2(float x, float y, uint32_t seed);
float fbm2(float x, float y, int octaves, uint32_t seed);

// Soft additive glow around (cx, cy) of the given radius.
void add_glow(Picture &pic, float cx, float cy, float radius, Color c, float strength);

// Cairo helpers.
void set_color(cairo_t *cr, Color c, float alpha = 1.0f);
void rounded_rect(cairo_t *cr, double x, double y, double w, double h, double r);

// A gradient's colour at one place along it: 0 at its start, 1 at its end.
struct GradientStop {
    double at;
    double r, g, b;   // 0..1
    double a = 1.0;
};

// Makes a gradient the source, from (x0, y0) to (x1, y1), or between the
// circles (x0, y0, r0) and (x1, y1, r1). The source keeps the pattern as
// long as it needs it: nothing is left for the caller to free.
void set_linear_gradient(cairo_t *cr, double x0, double y0, double x1, double y1,
                         const std::vector<GradientStop> &stops);
void set_radial_gradient(cairo_t *cr, double x0, double y0, double r0, double x1, double y1, double r1,
                         const std::vector<GradientStop> &stops);

// Ordered dither of an opaque true-colour picture onto the levels of a
// 16-bit RGB565 screen, which keeps only the top 5, 6 and 5 bits of each
// channel: smooth gradients then show as fine texture, not as bands.
void dither_to_rgb565(Picture &pic);
