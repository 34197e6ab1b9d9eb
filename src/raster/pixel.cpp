// Single-pixel reads and writes for surfaces of 1 to 4 bytes per pixel,
// and the few drawing operations built on them.
#include "raster/pixel.h"

#include <cstdio>
#include <cstring>

enum { CLIP_WIDTH = 640, CLIP_HEIGHT = 400 };  // the fixed extent of the clipped write

// SDL 1.2's own must-lock rule: hardware, asynchronous-blit or RLE surfaces,
// or a surface whose pixels start at an offset.
static bool must_lock(const SDL_Surface *surface)
{
    const uint32_t lock_flags = SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL;  // 0x4005
    return surface->offset != 0 || (surface->flags & lock_flags) != 0;
}

void LockIfNeeded(SDL_Surface *surface)
{
    if (must_lock(surface))
        SDL_LockSurface(surface);
}

// Repeats the test made when locking, so the surface's flags and offset must not change in
// between, or the lock and unlock calls would no longer pair up.
void UnlockIfNeeded(SDL_Surface *surface)
{
    if (must_lock(surface))
        SDL_UnlockSurface(surface);
}

static uint8_t *pixel_address(SDL_Surface *surface, int x, int y)
{
    // The pitch is the row length in bytes and may include padding, so it can't be replaced by
    // width times pixel size. Nothing is checked here: callers must pass coordinates on the
    // surface.
    return (uint8_t *)surface->pixels + (long)y * surface->pitch + (long)x * surface->format->BytesPerPixel;
}

uint32_t GetPixel(SDL_Surface *surface, int x, int y)
{
    if (x < 0) {
        printf("x too small in GetPixel!\n");
        return 0;
    }
    if (x >= surface->w) {
        printf("x too big in GetPixel!\n");
        return 0;
    }
    const SDL_PixelFormat *format = surface->format;
    const uint8_t *p = pixel_address(surface, x, y);
    switch (format->BytesPerPixel) {
    case 1:
        return *p;
    case 2: {
        uint16_t value;
        // Copying bytes avoids a misaligned or wrongly typed read through a cast pointer.
        memcpy(&value, p, sizeof value);
        return value;
    }
    case 3:
        // A shift divided by 8 gives the channel's byte: a red shift of 16 reads p[2], the byte
        // PutPixel fills from value >> 16. SDL_MapRGB then packs the channels back into a raw
        // value.
        return SDL_MapRGB(surface->format, p[format->Rshift / 8], p[format->Gshift / 8], p[format->Bshift / 8]);
    case 4: {
        uint32_t value;
        memcpy(&value, p, sizeof value);
        return value;
    }
    default:
        // A 4-byte pixel with all bits set returns the same number, so this result alone does not
        // prove an unsupported depth.
        return 0xFFFFFFFF;
    }
}

void PutPixel(SDL_Surface *surface, int x, int y, uint32_t value)
{
    uint8_t *p = pixel_address(surface, x, y);
    switch (surface->format->BytesPerPixel) {
    case 1:
        *p = (uint8_t)value;
        break;
    case 2: {
        // Narrowing first keeps the low 16 bits whatever the machine's byte order; copying two
        // bytes straight from value would not.
        uint16_t low = (uint16_t)value;
        memcpy(p, &low, sizeof low);
        break;
    }
    case 3:  // least significant byte first
        p[0] = (uint8_t)value;
        p[1] = (uint8_t)(value >> 8);
        p[2] = (uint8_t)(value >> 16);
        break;
    case 4:
        memcpy(p, &value, sizeof value);
        break;
    default:
        break;
    }
}

void PutPixelRGB(SDL_Surface *surface, int x, int y, uint8_t red, uint8_t green, uint8_t blue)
{
    PutPixel(surface, x, y, SDL_MapRGB(surface->format, red, green, blue));
}

void PutPixelRGBClipped(SDL_Surface *surface, int x, int y, uint8_t red, uint8_t green, uint8_t blue)
{
    // The bounds are fixed and the surface's own size is not consulted, so the surface must be at
    // least 640x400.
    if (x >= 0 && x < CLIP_WIDTH && y >= 0 && y < CLIP_HEIGHT)
        PutPixelRGB(surface, x, y, red, green, blue);
}

// The eight symmetric points of (x, y), each plotted once even where the
// octants meet (x = 0 or x = y).
static void plot_circle_points(SDL_Surface *surface, int cx, int cy, int x, int y,
                               uint8_t red, uint8_t green, uint8_t blue)
{
    PutPixelRGBClipped(surface, cx + x, cy + y, red, green, blue);
    // At x = 0 the mirrored column is the same one. For (0, 5) the guards leave four points:
    // below, above, right and left of the centre.
    if (x != 0)
        PutPixelRGBClipped(surface, cx - x, cy + y, red, green, blue);
    if (y != 0)
        PutPixelRGBClipped(surface, cx + x, cy - y, red, green, blue);
    if (x != 0 && y != 0)
        PutPixelRGBClipped(surface, cx - x, cy - y, red, green, blue);
    // On the diagonal, swapping x and y gives the points already plotted. This also ends a circle
    // of radius 0 after its single pixel.
    if (x == y)
        return;
    PutPixelRGBClipped(surface, cx + y, cy + x, red, green, blue);
    if (x != 0)
        PutPixelRGBClipped(surface, cx + y, cy - x, red, green, blue);
    if (y != 0)
        PutPixelRGBClipped(surface, cx - y, cy + x, red, green, blue);
    if (x != 0 && y != 0)
        PutPixelRGBClipped(surface, cx - y, cy - x, red, green, blue);
}

// Midpoint circle in second-order differences, integers only.
void DrawCircle(SDL_Surface *surface, int cx, int cy, int radius, uint8_t red, uint8_t blue, uint8_t green)
{
    int x = 0;
    int y = radius;
    // The sign of d picks the next step: negative keeps the row, otherwise y drops by one. The two
    // deltas are the amounts each step adds to d, kept equal to 2x + 3 and 2(x - y) + 5.
    int d = 1 - radius;
    int delta_e = 3;
    int delta_se = 5 - 2 * radius;
    // Walks one octant from x = 0 until x passes y, with the helper mirroring each point. Radius 5
    // plots (0,5), (1,5), (2,5) and (3,4), then stops at (4,3).
    do {
        plot_circle_points(surface, cx, cy, x, y, red, green, blue);
        if (d < 0) {
            d += delta_e;
            delta_e += 2;
            delta_se += 2;
        } else {
            d += delta_se;
            delta_e += 2;
            // A diagonal step raises x and lowers y, so 2(x - y) grows by 4 rather than 2.
            delta_se += 4;
            y--;
        }
        x++;
    } while (x <= y);
}
