// The wave animation: a rainbow torus tumbling through a seamless 53-frame
// loop, ray-marched into the part of the frame that the wave windows cut
// (x 220, y 115, 200x170). Everything else is black, which the windows
// leave out, so only the bright torus is blended over the backdrop.
#include "pictures.h"
#include "assets/asset_handles.h"
#include <cmath>

enum { WAVE_X = 220, WAVE_Y = 115, WAVE_W = 200, WAVE_H = 170 };

struct Vec3 {
    float x, y, z;
};

// The torus's turn about the x and y axes, as cosines and sines.
struct Spin {
    float cx, sx, cy, sy;
};

static Spin spin_of(float ax, float ay) { return Spin{std::cos(ax), std::sin(ax), std::cos(ay), std::sin(ay)}; }

static const float major_radius = 1.0f, minor_radius = 0.42f;

// Distance to the torus in object space.
static float torus_distance(Vec3 p)
{
    float q = std::sqrt(p.x * p.x + p.z * p.z) - major_radius;
    return std::sqrt(q * q + p.y * p.y) - minor_radius;
}

static Vec3 to_object(Vec3 p, Spin s)
{
    Vec3 q = {s.cy * p.x + s.sy * p.z, p.y, -s.sy * p.x + s.cy * p.z};
    return Vec3{q.x, s.cx * q.y - s.sx * q.z, s.sx * q.y + s.cx * q.z};
}

static float scene_distance(Vec3 p, Spin s) { return torus_distance(to_object(p, s)); }

static Vec3 normal_at(Vec3 p, Spin s)
{
    const float e = 0.002f;
    float d = scene_distance(p, s);
    Vec3 n = {scene_distance(Vec3{p.x + e, p.y, p.z}, s) - d, scene_distance(Vec3{p.x, p.y + e, p.z}, s) - d,
              scene_distance(Vec3{p.x, p.y, p.z + e}, s) - d};
    float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) + 1e-9f;
    return Vec3{n.x / len, n.y / len, n.z / len};
}

static Color hue_color(float h)
{
    float r = 0.5f + 0.5f * std::cos(6.2831853f * (h + 0.0f));
    float g = 0.5f + 0.5f * std::cos(6.2831853f * (h + 0.33f));
    float b = 0.5f + 0.5f * std::cos(6.2831853f * (h + 0.67f));
    return Color{r, g, b};
}

static Color shade_hit(Vec3 p, Vec3 dir, Spin s, float loop)
{
    Vec3 n = normal_at(p, s);
    Vec3 o = to_object(p, s);
    float around = angle_of(o.z, o.x) / 6.2831853f;
    Color base = hue_color(around + loop);
    const Vec3 light = {-0.45f, -0.6f, -0.66f};
    float diffuse = std::max(0.0f, -(n.x * light.x + n.y * light.y + n.z * light.z));
    Vec3 h = {light.x + dir.x, light.y + dir.y, light.z + dir.z};
    float hl = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z) + 1e-9f;
    float specular = std::pow(std::max(0.0f, -(n.x * h.x + n.y * h.y + n.z * h.z) / hl), 40.0f);
    float rim = std::pow(1.0f - std::fabs(n.x * dir.x + n.y * dir.y + n.z * dir.z), 3.0f);
    base = color_mix(base, color_rgb(255, 255, 255), 0.15f);
    Color c = color_scale(base, 0.6f + 0.7f * diffuse);
    c = color_add(c, color_scale(color_rgb(255, 255, 255), specular * 0.9f + rim * 0.35f));
    return c;
}

// Ray-marches one pixel; false when the ray misses.
static bool march(float px, float py, Spin s, float loop, Color &out)
{
    Vec3 eye = {0, 0, -2.6f};
    Vec3 dir = {(px - (WAVE_X + WAVE_W / 2.0f)) / 80.0f, (py - (WAVE_Y + WAVE_H / 2.0f)) / 80.0f, 1.6f};
    float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    dir = Vec3{dir.x / len, dir.y / len, dir.z / len};
    float t = 1.5f;
    for (int i = 0; i < 64 && t < 6.0f; i++) {
        Vec3 p = {eye.x + dir.x * t, eye.y + dir.y * t, eye.z + dir.z * t};
        float d = scene_distance(p, s);
        if (d < 0.001f) {
            out = shade_hit(p, dir, s, loop);
            return true;
        }
        t += d;
    }
    return false;
}

void draw_wave_frame(Picture &pic, int frame)
{
    float loop = float(frame) / WAVE_FRAME_COUNT;
    Spin spin = spin_of(float(2 * M_PI) * loop * 2.0f + 0.6f, float(2 * M_PI) * loop);
    std::fill(pic.px.begin(), pic.px.end(), 0xFF000000u);
    for (int y = WAVE_Y; y < WAVE_Y + WAVE_H; y++) {
        for (int x = WAVE_X; x < WAVE_X + WAVE_W; x++) {
            Color sum = {0, 0, 0};
            int hits = 0;
            for (int s = 0; s < 4; s++) {
                Color c;
                if (march(x + 0.25f + 0.5f * (s & 1), y + 0.25f + 0.5f * (s >> 1), spin, loop, c)) {
                    sum = color_add(sum, c);
                    hits++;
                }
            }
            if (hits == 0)
                continue;
            // Edge pixels keep full brightness so they never darken the backdrop.
            Color c = color_scale(sum, 1.0f / hits);
            c = Color{std::max(c.r, 0.08f), std::max(c.g, 0.08f), std::max(c.b, 0.08f)};
            if (hits < 2)
                continue;
            pic.px[size_t(y) * pic.w + x] = pack_rgb(c);
        }
    }
}
