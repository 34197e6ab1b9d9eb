// Frames for the encoder: the shown picture scaled as capture_scale does it,
// straight into YUV 4:2:0 with BT.709 weights in limited range (Y 16-235,
// U and V 16-240), so ffmpeg has no colour conversion left to do.
#include "capture.h"

#include <cmath>
#include <cstring>

struct Yuv {
    uint8_t y, u, v;
};

static Yuv pixel_yuv[65536];          // 16-bit pixel -> its colour in YUV
static const SDL_PixelFormat *pixel_yuv_format;
static const Yuv BAR = {16, 128, 128};   // black

static uint8_t limited(double value)
{
    return (uint8_t)std::lround(std::fmin(std::fmax(value, 0.0), 255.0));
}

static Yuv rgb_to_yuv(uint8_t r8, uint8_t g8, uint8_t b8)
{
    double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {limited(16.0 + 219.0 * y), limited(128.0 + 224.0 * (b - y) / 1.8556),
            limited(128.0 + 224.0 * (r - y) / 1.5748)};
}

static void build_pixel_yuv(const SDL_PixelFormat *format)
{
    for (uint32_t p = 0; p < 65536; p++) {
        uint8_t r, g, b;
        SDL_GetRGB(p, (SDL_PixelFormat *)format, &r, &g, &b);
        pixel_yuv[p] = rgb_to_yuv(r, g, b);
    }
    pixel_yuv_format = format;
}

// One source row in YUV, shifted by one so that index 0 is a bar (column
// -1 in the maps); a bar row (y = -1) is all bar.
static void source_row(SDL_Surface *surface, int y, std::vector<Yuv> *out)
{
    out->assign(surface->w + 1, BAR);
    if (y < 0)
        return;
    const uint8_t *row = (const uint8_t *)surface->pixels + y * surface->pitch;
    int bytes = surface->format->BytesPerPixel;
    for (int x = 0; x < surface->w; x++) {
        if (bytes == 2) {
            (*out)[x + 1] = pixel_yuv[((const uint16_t *)row)[x]];
        } else {
            uint32_t pixel = 0;
            uint8_t r, g, b;
            memcpy(&pixel, row + x * bytes, bytes);
            SDL_GetRGB(pixel, surface->format, &r, &g, &b);
            (*out)[x + 1] = rgb_to_yuv(r, g, b);
        }
    }
}

static void luma_row(const std::vector<Yuv> &source, const int *columns, int width, uint8_t *out)
{
    for (int x = 0; x < width; x++)
        out[x] = source[columns[x] + 1].y;
}

// Each chroma sample is the rounded mean of its 2x2 block of output pixels.
static void chroma_row(const std::vector<Yuv> &top, const std::vector<Yuv> &bottom, const int *columns,
                       int half_width, uint8_t *u_out, uint8_t *v_out)
{
    for (int x = 0; x < half_width; x++) {
        int left = columns[2 * x] + 1, right = columns[2 * x + 1] + 1;
        u_out[x] = (uint8_t)((top[left].u + top[right].u + bottom[left].u + bottom[right].u + 2) / 4);
        v_out[x] = (uint8_t)((top[left].v + top[right].v + bottom[left].v + bottom[right].v + 2) / 4);
    }
}

// Two output rows at a time: their luma, and the chroma row they share.
static void convert(SDL_Surface *surface, int width, int height, const int *columns, const int *rows,
                    uint8_t *planes)
{
    static std::vector<Yuv> top, bottom;
    uint8_t *u_plane = planes + (size_t)width * height, *v_plane = u_plane + (size_t)width * height / 4;
    for (int y = 0; y < height; y += 2) {
        uint8_t *luma = planes + (size_t)y * width;
        source_row(surface, rows[y], &top);
        luma_row(top, columns, width, luma);
        if (rows[y + 1] == rows[y]) {
            bottom = top;
            memcpy(luma + width, luma, width);
        } else {
            source_row(surface, rows[y + 1], &bottom);
            luma_row(bottom, columns, width, luma + width);
        }
        size_t chroma = (size_t)(y / 2) * (width / 2);
        chroma_row(top, bottom, columns, width / 2, u_plane + chroma, v_plane + chroma);
    }
}

void capture_yuv420(SDL_Surface *surface, int width, int height, std::vector<uint8_t> *planes)
{
    size_t luma = (size_t)width * height, chroma = luma / 4;
    planes->resize(luma + 2 * chroma);
    const int *columns, *rows;
    capture_scale_maps(width, height, surface->w, surface->h, &columns, &rows);
    if (surface->format->BytesPerPixel == 2 && surface->format != pixel_yuv_format)
        build_pixel_yuv(surface->format);
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    convert(surface, width, height, columns, rows, planes->data());
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}
