// The finale loop under the end roll: a slow aurora plasma with turning
// light rays and a flight through drifting sparks, kept in the middle tones
// so that the credits read over it.
// Every motion turns a whole number of times in 53 frames, so frame 52
// flows into frame 0.
#include "pictures.h"
#include "assets/asset_handles.h"
#include <cmath>

static Color aurora_palette(float v)
{
    // v in [0, 1]: deep indigo -> violet -> teal -> soft gold highlights
    const Color stops[] = {color_rgb(14, 10, 44), color_rgb(70, 24, 110), color_rgb(28, 110, 150),
                           color_rgb(110, 180, 185), color_rgb(215, 185, 140)};
    float t = clampf(v, 0.0f, 0.9999f) * 4.0f;
    int i = int(t);
    return color_mix(stops[i], stops[i + 1], t - i);
}

static float plasma(float x, float y, float t)
{
    float v = std::sin(x * 0.011f + t) + std::sin(y * 0.017f - 2 * t);
    v += std::sin((x + y) * 0.008f + std::sin(t) * 2.0f);
    float cx = x - 320 - 120 * std::cos(t), cy = y - 200 - 80 * std::sin(2 * t);
    v += std::sin(std::sqrt(cx * cx + cy * cy) * 0.022f - 3 * t);
    return v * 0.125f + 0.5f;  // [0, 1]
}

enum { SPARK_COUNT = 360 };

// Sparks fly towards the viewer; each covers its depth range exactly once
// per loop, fading in far away and out close up, so the wrap never pops.
static void draw_sparks(Picture &pic, int frame)
{
    Rng rng = {5353};
    for (int i = 0; i < SPARK_COUNT; i++) {
        float wx = rng_range(rng, -1.6f, 1.6f), wy = rng_range(rng, -1.0f, 1.0f);
        float z0 = rng_float(rng);
        Color tint = color_mix(color_rgb(150, 200, 255), color_rgb(255, 200, 140), rng_float(rng));
        float z = z0 - float(frame) / FINALE_FRAME_COUNT;
        z -= std::floor(z);
        float depth = 0.15f + 3.0f * z;
        float sx = 320 + wx * 260 / depth, sy = 200 + wy * 260 / depth;
        float fade = smoothstep(1.0f, 0.75f, z) * smoothstep(0.0f, 0.12f, z);
        add_glow(pic, sx, sy, 0.5f + 1.2f / depth, tint, 0.9f * fade);
    }
}

void draw_finale_frame(Picture &pic, int frame)
{
    float t = float(2 * M_PI) * frame / FINALE_FRAME_COUNT;
    for (int y = 0; y < pic.h; y++) {
        for (int x = 0; x < pic.w; x++) {
            float v = plasma(float(x), float(y), t);
            Color c = aurora_palette(v * v * 1.25f);
            float dx = x - 320.0f, dy = y + 60.0f;
            float angle = angle_of(dy, dx);
            float rays = 0.5f + 0.5f * std::sin(angle * 12.0f + t);  // 12 rays turn 1/12 turn per loop
            rays = std::pow(rays, 6.0f) * 0.22f * smoothstep(0.0f, 300.0f, std::sqrt(dx * dx + dy * dy));
            c = color_add(c, color_scale(color_rgb(180, 150, 255), rays));
            float vx = (x - 320.0f) / 360.0f, vy = (y - 200.0f) / 260.0f;
            c = color_scale(c, 1.0f - 0.45f * (vx * vx + vy * vy));
            pic.px[size_t(y) * pic.w + x] = pack_rgb(c);
        }
    }
    draw_sparks(pic, frame);
}
