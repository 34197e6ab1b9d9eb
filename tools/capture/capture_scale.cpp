// Stills and the contact sheet: the shown frame as RGB at any size, nearest
// neighbour with the aspect kept (so 1280x800 doubles every pixel), black
// bars where the shapes differ. The video's frames come from ffmpeg's
// scaler, set up to match (capture_video.cpp).
#include "capture.h"

#include <cstring>

// A 16-bit pixel -> its RGB bytes, as SDL expands it for display.
static uint8_t pixel_rgb[65536][3];
// Compared by address in capture_scale to decide whether the table must be rebuilt; null until the
// first 16-bit surface.
static const SDL_PixelFormat *pixel_rgb_format;

// Which source column feeds each output column, -1 in a bar; rows likewise.
static std::vector<int> column_source, row_source;
// The sizes both maps were built for. They start at zero, so the first real size builds the maps.
static int map_width, map_height, map_source_width, map_source_height;

static void build_pixel_rgb(const SDL_PixelFormat *format)
{
    for (uint32_t p = 0; p < 65536; p++)
        SDL_GetRGB(p, (SDL_PixelFormat *)format, &pixel_rgb[p][0], &pixel_rgb[p][1], &pixel_rgb[p][2]);
    pixel_rgb_format = format;
}

void capture_place_picture(int width, int height, int source_width, int source_height, int *x, int *y,
                           int *picture_width, int *picture_height)
{
    *picture_width = width;
    *picture_height = height;
    // Compares the two aspect ratios by cross-multiplying, in 64 bits so that large sizes cannot
    // overflow. For 320x200 shown at 1920x1080, 384000 > 345600: the output is too wide, the
    // picture becomes 345600 / 200 = 1728 wide and x is (1920 - 1728) / 2 = 96. Equal shapes take
    // the other branch and fill the whole output.
    if ((int64_t)width * source_height > (int64_t)height * source_width)
        *picture_width = (int)((int64_t)height * source_width / source_height);
    else
        *picture_height = (int)((int64_t)width * source_height / source_width);
    *x = (width - *picture_width) / 2;
    *y = (height - *picture_height) / 2;
}

static void build_axis(std::vector<int> *map, int out_size, int offset, int picture_size, int source_size)
{
    // Everything starts as a bar, then the picture overwrites its own range. Since i stays below
    // picture_size, the rounded-down result stays below source_size. With 320 columns spread over
    // 1728, i = 5 gives 1600 / 1728 = 0 and i = 6 gives 1920 / 1728 = 1, so source columns repeat
    // five or six times.
    map->assign(out_size, -1);
    for (int i = 0; i < picture_size; i++)
        (*map)[offset + i] = (int)((int64_t)i * source_size / picture_size);
}

static void build_maps(int width, int height, int source_width, int source_height)
{
    int x, y, picture_width, picture_height;
    capture_place_picture(width, height, source_width, source_height, &x, &y, &picture_width, &picture_height);
    build_axis(&column_source, width, x, picture_width, source_width);
    build_axis(&row_source, height, y, picture_height, source_height);
    map_width = width;
    map_height = height;
    map_source_width = source_width;
    map_source_height = source_height;
}

static void scale_row(SDL_Surface *surface, int source_y, uint8_t *out, int width)
{
    // Steps by pitch rather than by width, because surface rows may end in padding.
    const uint8_t *row = (const uint8_t *)surface->pixels + source_y * surface->pitch;
    int bytes = surface->format->BytesPerPixel;
    for (int x = 0; x < width; x++, out += 3) {
        int source_x = column_source[x];
        if (source_x < 0) {
            out[0] = out[1] = out[2] = 0;
        } else if (bytes == 2) {
            memcpy(out, pixel_rgb[((const uint16_t *)row)[source_x]], 3);
        } else {
            uint32_t pixel = 0;
            // Copies just the pixel's own bytes: a 3-byte pixel has no integer type to read it
            // through and may lie unaligned.
            memcpy(&pixel, row + source_x * bytes, bytes);
            SDL_GetRGB(pixel, surface->format, &out[0], &out[1], &out[2]);
        }
    }
}

// The caller sets the image's width and height; the pixel buffer is sized here, three bytes per
// pixel without row padding.
void capture_scale(SDL_Surface *surface, CaptureImage *image)
{
    int width = image->width, height = image->height;
    image->rgb.resize((size_t)width * height * 3);
    // Images of the same size from equally sized surfaces reuse the maps; a change in any of the
    // four sizes rebuilds both.
    if (width != map_width || height != map_height || surface->w != map_source_width ||
        surface->h != map_source_height)
        build_maps(width, height, surface->w, surface->h);
    if (surface->format->BytesPerPixel == 2 && surface->format != pixel_rgb_format)
        build_pixel_rgb(surface->format);
    // The pixels of a surface that needs locking may be read only until it is unlocked, so the
    // whole loop runs inside the lock.
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    size_t stride = (size_t)width * 3;
    for (int y = 0; y < height; y++) {
        uint8_t *out = image->rgb.data() + y * stride;
        int source_y = row_source[y];
        // Bar rows must be caught first, as -1 is no row of the surface. At double size every
        // second row is then a plain copy of the one above.
        if (source_y < 0)
            memset(out, 0, stride);
        else if (y > 0 && row_source[y - 1] == source_y)
            memcpy(out, out - stride, stride);   // a repeated row
        else
            scale_row(surface, source_y, out, width);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}
