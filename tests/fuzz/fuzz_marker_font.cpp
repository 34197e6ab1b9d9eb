// Marker fonts scanned from arbitrary images, and every kind of text output
// with them. The input is a little header, then pixels:
//   bytes 0-1  width - 1 (little endian, up to 511)
//   byte 2     height - 1 (up to 63)
//   byte 3     bits 0-1 depth (8, 16, 24, 32), bit 2 blue and red masks
//              swapped, bit 3 an alpha mask at 32 bits
//   bytes 4-9  x and y of the output (signed 16-bit each, so positions far
//              off the destination come up), and the height set on the font
//   byte 10    the length of the text, taken from the end of the input
//   the rest   pixel bytes, row by row; missing ones are 0
#include "text/marker_font.h"

#include <cstdint>
#include <cstring>
#include <string>

static SDL_Surface *make_image(const uint8_t *data, size_t size)
{
    const int w = 1 + ((data[0] | data[1] << 8) & 511);
    const int h = 1 + (data[2] & 63);
    static const int depths[] = {8, 16, 24, 32};
    const int bpp = depths[data[3] & 3];
    const bool swapped = data[3] & 4;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (bpp == 16) {
        r = 0xF800, g = 0x07E0, b = 0x001F;
    } else if (bpp >= 24) {
        r = 0xFF0000, g = 0x00FF00, b = 0x0000FF;
        if (bpp == 32 && (data[3] & 8))
            a = 0xFF000000;
    }
    if (swapped)
        std::swap(r, b);
    SDL_Surface *image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bpp, r, g, b, a);
    if (!image)
        return nullptr;
    if (bpp == 8) {
        SDL_Color colours[256];
        for (int i = 0; i < 256; i++)
            colours[i] = {(Uint8)i, (Uint8)(255 - i), (Uint8)(i * 7), 0};
        SDL_SetColors(image, colours, 0, 256);
    }
    const size_t row_bytes = (size_t)w * image->format->BytesPerPixel;
    size_t at = 11;
    for (int y = 0; y < h && at < size; y++) {
        size_t n = std::min(row_bytes, size - at);
        memcpy((uint8_t *)image->pixels + (size_t)y * image->pitch, data + at, n);
        at += n;
    }
    return image;
}

static int signed16(const uint8_t *p)
{
    return (int16_t)(p[0] | p[1] << 8);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 11)
        return 0;
    SDL_Surface *image = make_image(data, size);
    if (!image)
        return 0;
    MarkerFont *font = font_from_surface(image);
    if (!font) {
        SDL_FreeSurface(image);
        return 0;
    }
    const size_t text_length = std::min<size_t>(data[10], size - 11);
    const std::string text((const char *)data + size - text_length, text_length);
    const int x = signed16(data + 4), y = signed16(data + 6);
    SDL_Surface *dest = SDL_CreateRGBSurface(SDL_SWSURFACE, 97, 41, 16, 0xF800, 0x07E0, 0x001F, 0);

    font_put_string(dest, font, x, y, text.c_str());
    font_put_left(dest, font, y, text.c_str());
    font_put_centered(dest, font, y, text.c_str());
    font_put_right(dest, font, y, text.c_str());
    font_put_justified(dest, font, y, text.c_str());
    font_printf_justified(dest, font, y, "%s %s", text.c_str(), text.c_str());
    font_set_height(font, signed16(data + 8) % 80);
    font_printf(dest, font, x, y, "%s", text.c_str());
    SDL_Surface *rendered = font_render_text(font, text.c_str());
    if (rendered)
        SDL_FreeSurface(rendered);
    MarkerFont *tinted = font_tint(font, data[4], data[5], data[6]);
    if (tinted) {
        font_put_justified(dest, tinted, y, text.c_str());
        font_free(tinted);
    }
    font_free(font);
    SDL_FreeSurface(dest);
    return 0;
}
