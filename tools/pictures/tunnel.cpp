// The tunnel: one tube of neon-seamed tiles seen down its axis, in two
// phases half a tile apart in depth and turn, so that the flicker between
// them reads as flight. Every pixel is opaque and none is pure black.
#include "pictures.h"
#include <cmath>

enum { TUNNEL_SAMPLES = 2 };  // supersampling per axis

static const float tunnel_cx = 320.0f, tunnel_cy = 188.0f;
static const float tiles_around = 16.0f;  // tiles per turn
static const float depth_scale = 900.0f;  // tile rows = scale / radius in pixels

static Color tile_color(float u, float v, uint32_t seed)
{
    float fu = u - std::floor(u), fv = v - std::floor(v);
    int iu = int(std::floor(u)), iv = int(std::floor(v));
    float edge = std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv));
    bool odd = ((iu + iv) & 1) != 0;
    Color a = odd ? color_rgb(58, 30, 112) : color_rgb(24, 40, 104);
    float grain = fbm2(u * 3.0f, v * 3.0f, 3, seed);
    Color c = color_scale(a, 0.75f + 0.5f * grain);
    float bevel = smoothstep(0.04f, 0.16f, edge);
    c = color_mix(color_rgb(120, 90, 210), c, bevel);  // lit bevel
    float neon = 1.0f - smoothstep(0.0f, 0.035f, edge);
    Color seam = color_mix(color_rgb(60, 230, 255), color_rgb(255, 80, 220), smoothstep(2.0f, 12.0f, v));
    return color_add(c, color_scale(seam, neon));
}

static Color tunnel_sample(float x, float y, int phase)
{
    float dx = x - tunnel_cx, dy = (y - tunnel_cy) * 1.15f;
    float r = std::sqrt(dx * dx + dy * dy) + 0.001f;
    float angle = angle_of(dy, dx);
    float u = angle / float(2 * M_PI) * tiles_around;
    float v = depth_scale / r + phase * 0.5f;
    Color c = tile_color(u, v, 77);
    float light = clampf(r / 260.0f, 0.0f, 1.0f);
    light = 0.15f + 0.85f * std::pow(light, 0.8f);
    c = color_scale(c, light);
    float core = std::exp(-r / (34.0f + 6.0f * phase));  // warm light at the far end, pulsing
    c = color_add(c, color_scale(color_rgb(255, 190, 120), core * 1.2f));
    return c;
}

void draw_tunnel(Picture &pic, int phase)
{
    const Color floor_color = color_rgb(10, 8, 26);
    for (int y = 0; y < pic.h; y++) {
        for (int x = 0; x < pic.w; x++) {
            Color sum = {0, 0, 0};
            for (int sy = 0; sy < TUNNEL_SAMPLES; sy++)
                for (int sx = 0; sx < TUNNEL_SAMPLES; sx++)
                    sum = color_add(sum, tunnel_sample(x + (sx + 0.5f) / TUNNEL_SAMPLES,
                                                       y + (sy + 0.5f) / TUNNEL_SAMPLES, phase));
            Color c = color_scale(sum, 1.0f / (TUNNEL_SAMPLES * TUNNEL_SAMPLES));
            c = Color{std::max(c.r, floor_color.r), std::max(c.g, floor_color.g), std::max(c.b, floor_color.b)};
            pic.px[size_t(y) * pic.w + x] = pack_rgb(c);
        }
    }
}
