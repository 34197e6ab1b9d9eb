// Full-screen backdrops: the wave windows' dusk horizon (god.png), deep
// space behind the starfield (ein.png) and the fade picture (pwnz.png).
#include "lettering.h"
#include "pictures.h"
#include <cmath>

// --- god.png: a neon dusk over a grid plain --------------------------------

static Color dusk_sky(float y)
{
    // Two blends joined at y = 150, 0.6 of the way down to the horizon at 250. At y = 200, t is
    // 0.8, halfway from `mid` to `low`.
    const Color top = color_rgb(12, 10, 48), mid = color_rgb(92, 30, 120), low = color_rgb(255, 96, 112);
    float t = y / 250.0f;
    return t < 0.6f ? color_mix(top, mid, t / 0.6f) : color_mix(mid, low, (t - 0.6f) / 0.4f);
}

static Color dusk_sun(float x, float y, Color sky)
{
    // The disc has radius 110 around (320, 190), so the horizon cuts off its lowest part. The glow
    // is 0.5 up to the rim and falls to about 0.18 at 60 pixels beyond it.
    float dx = x - 320, dy = y - 190;
    float r = std::sqrt(dx * dx + dy * dy);
    float glow = std::exp(-std::max(0.0f, r - 110) / 60.0f) * 0.5f;
    sky = color_add(sky, color_scale(color_rgb(255, 120, 90), glow));
    if (r > 110)
        return sky;
    // stripes cut into the lower half of the sun, wider towards the horizon
    float band = (y - 170) / 80.0f;
    // Gaps repeat every 16 rows from y = 170. The one at y = 186 is under 4.8 rows high, the one
    // at y = 234 is wider, starting from a limit of 10.2.
    if (band > 0 && std::fmod(y - 170, 16.0f) < 3.0f + 9.0f * band)
        return sky;
    Color sun = color_mix(color_rgb(255, 238, 120), color_rgb(255, 60, 140), clampf((y - 80) / 170.0f, 0, 1));
    // The edges are given in falling order, so the result is 1 up to radius 108 and 0 at 110: a
    // soft two-pixel rim.
    float edge = smoothstep(110.0f, 108.0f, r);
    return color_mix(sky, sun, edge);
}

static float mountains(float x)
{
    // The ridge's y for a column; smaller is higher. Noise lifts it by up to 30 rows, and two bell
    // curves raise peaks at x = 110 and x = 540.
    return 232 - 30 * fbm2(x / 90.0f, 0.5f, 4, 11) - 26 * std::exp(-std::pow((x - 110) / 80.0f, 2.0f)) -
           34 * std::exp(-std::pow((x - 540) / 70.0f, 2.0f));
}

static Color grid_floor(float x, float y)
{
    // Perspective by division: at y = 416 the depth is 1 and a cell is 60 pixels wide, at y = 263
    // it is 10 and a cell is 6. The added 4 keeps the divisor above zero on the horizon row.
    float depth = 170.0f / (y - 250 + 4.0f);            // world distance
    float wx = (x - 320) * depth / 60.0f;                // world x in cells
    float wz = depth * 3.0f;
    // Distance to the nearest grid line, in cells, from 0 on a line to 0.5 midway.
    float gx = std::fabs(wx - std::round(wx)), gz = std::fabs(wz - std::round(wz));
    float line_w = 0.02f + 0.02f * depth;
    // Taking the larger of the two keeps crossings from being brighter than the lines.
    float line = std::max(1.0f - smoothstep(0.0f, line_w, gx), 1.0f - smoothstep(0.0f, line_w * 2, gz));
    float fade = std::exp(-depth * 0.12f);
    line *= smoothstep(14.0f, 5.0f, depth);  // far lines melt into the haze instead of shimmering
    Color base = color_mix(color_rgb(10, 4, 30), color_rgb(40, 10, 60), fade);
    return color_add(base, color_scale(color_rgb(255, 70, 220), line * (0.25f + 0.75f * fade)));
}

void draw_wave_backdrop(Picture &pic)
{
    Rng rng = {1234};
    for (int y = 0; y < pic.h; y++) {
        for (int x = 0; x < pic.w; x++) {
            Color c;
            if (y >= 250) {
                c = {0, 0, 0};
                for (int k = 0; k < 4; k++)  // supersampled: the grid lines get thin far away
                    c = color_add(c, grid_floor(x + 0.25f + 0.5f * (k & 1), y + 0.25f + 0.5f * (k >> 1)));
                c = color_scale(c, 0.25f);
                // A haze over the first rows of the plain hides the seam with the sky: 60 percent
                // at y = 250, about 22 percent 14 rows lower.
                c = color_mix(c, color_rgb(150, 50, 140), 0.6f * std::exp(-(y - 250) / 14.0f));
            } else {
                c = dusk_sun(float(x), float(y), dusk_sky(float(y)));
                // Tested after the sun is mixed in, so the mountains stand in front of it.
                if (y > mountains(float(x)))
                    c = color_mix(color_rgb(30, 10, 60), color_rgb(80, 20, 90), (y - 200) / 50.0f);
            }
            pic.px[size_t(y) * pic.w + x] = pack_rgb(c);
        }
    }
    for (int i = 0; i < 160; i++) {  // stars in the upper sky
        float x = rng_range(rng, 0, 640), y = rng_range(rng, 0, 150);
        float k = rng_range(rng, 0.2f, 1.0f) * (1.0f - y / 160.0f);
        // The radius leaves 15 pixels around the sun's disc. All three random numbers are drawn
        // before this test, so a skipped star does not shift the ones after it.
        if ((x - 320) * (x - 320) + (y - 190) * (y - 190) < 125.0f * 125.0f)
            continue;  // none in front of the sun
        add_glow(pic, x, y, 0.6f, color_rgb(255, 240, 255), k);
    }
    // Neighbouring glows overlap and add up, hence the low strength of each.
    for (int x = 0; x < pic.w; x++)  // the horizon's glowing line
        add_glow(pic, float(x), 250, 1.2f, color_rgb(255, 120, 220), 0.05f);
    // Must come last: anything drawn afterwards would leave the RGB565 levels again.
    dither_to_rgb565(pic);
}

// --- ein.png: deep space ----------------------------------------------------

void draw_space(Picture &pic)
{
    for (int y = 0; y < pic.h; y++) {
        for (int x = 0; x < pic.w; x++) {
            // Two noise fields displace the places where the cloud noise is read, by up to 3 of
            // its cells.
            float wx = fbm2(x / 200.0f, y / 200.0f, 3, 5) * 3.0f, wy = fbm2(x / 200.0f + 7, y / 200.0f, 3, 6) * 3.0f;
            float n = fbm2(x / 150.0f + wx, y / 150.0f + wy, 5, 21);  // warped: wisps, not blobs
            float m = fbm2(x / 60.0f + wy, y / 60.0f + wx, 4, 37);
            float cloud = smoothstep(0.45f, 0.85f, n) * (0.6f + 0.6f * m);
            Color c = color_mix(color_rgb(2, 3, 14), color_rgb(8, 6, 30), y / 400.0f);
            c = color_add(c, color_scale(color_rgb(90, 30, 120), cloud * 0.6f));
            // Multiplied by `cloud`, so the blue shows only inside the clouds.
            c = color_add(c, color_scale(color_rgb(20, 90, 130), smoothstep(0.5f, 0.85f, m) * cloud * 0.7f));
            c = color_add(c, color_scale(color_rgb(150, 60, 80), smoothstep(0.7f, 0.95f, n) * 0.3f));
            float dx = x - 320.0f, dy = y + 50.0f;  // the lights' source above the top edge
            float r = std::sqrt(dx * dx + dy * dy);
            c = color_add(c, color_scale(color_rgb(255, 170, 90), 0.35f * std::exp(-r / 140.0f)));
            pic.px[size_t(y) * pic.w + x] = pack_rgb(c);
        }
    }
    Rng rng = {4242};
    for (int i = 0; i < 900; i++) {
        float x = rng_range(rng, 0, 640), y = rng_range(rng, 0, 400);
        // Cubing makes bright stars rare: half of the draws end below 0.125. The same value sets
        // size and strength, so bright stars are also bigger.
        float k = std::pow(rng_float(rng), 3.0f);
        Color tint = color_mix(color_rgb(170, 200, 255), color_rgb(255, 220, 180), rng_float(rng));
        add_glow(pic, x, y, 0.45f + 0.9f * k, tint, 0.35f + 0.9f * k);
    }
    for (int i = 0; i < 6; i++) {  // a few distant warm suns
        float x = rng_range(rng, 40, 600), y = rng_range(rng, 120, 380);
        // Each sun is a wide orange halo with a small, nearly white core added on top.
        add_glow(pic, x, y, 6.0f, color_rgb(255, 150, 70), 0.35f);
        add_glow(pic, x, y, 1.2f, color_rgb(255, 240, 200), 0.9f);
    }
}
