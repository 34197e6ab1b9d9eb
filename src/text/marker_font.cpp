// Marker fonts: creating them from marker images, tinted copies, the current
// font, and the per-font measures.
#include "text/marker_font.h"

#include "raster/pixel.h"

#include <SDL_image.h>
#include <cstdlib>

enum { FIRST_GLYPH_CODE = 33, LAST_GLYPH_CODE = 255, SPACE_CODE = 32 };

MarkerFont *label_font = nullptr;
static MarkerFont *current_font = nullptr;

// The raw value of the bottom-left pixel: the image's transparent colour.
static uint32_t transparent_colour(SDL_Surface *image)
{
    return GetPixel(image, 0, image->h - 1);
}

// The first column after `start` whose marker-row pixel is the marker colour,
// or the width when the run reaches the right edge.
static int run_end(SDL_Surface *image, int start, uint32_t marker)
{
    int i = start + 1;
    while (i < image->w && GetPixel(image, i, 0) != marker)
        i++;
    return i;
}

void font_scan_glyphs(MarkerFont *font)
{
    SDL_Surface *image = font->surface;
    const int width = image->w;
    const int height = image->h;
    LockIfNeeded(image);
    const uint32_t marker = GetPixel(image, 0, 0);
    int code = FIRST_GLYPH_CODE;
    int i = 0;
    // A run may start no later than the second-to-last column.
    while (i < width - 1 && code <= LAST_GLYPH_CODE) {
        if (GetPixel(image, i, 0) == marker) {
            i++;
            continue;
        }
        const int start = i;
        i = run_end(image, start, marker);
        SDL_Rect *glyph = &font->glyphs[code];
        glyph->x = (Sint16)start;
        glyph->y = 1;
        glyph->w = (Uint16)(i - start);
        glyph->h = (Uint16)height;
        code++;
    }
    // The space is never drawn; it only lends the first glyph's width.
    font->glyphs[SPACE_CODE].x = 0;
    font->glyphs[SPACE_CODE].y = 0;
    font->glyphs[SPACE_CODE].w = font->glyphs[FIRST_GLYPH_CODE].w;
    font->glyphs[SPACE_CODE].h = (Uint16)height;
    font->height = height;
    SDL_SetColorKey(image, SDL_SRCCOLORKEY, transparent_colour(image));
    UnlockIfNeeded(image);
}

// A font record around `image`, scanned and made current. An image without
// pixels has no marker row to scan, so it makes no font.
static MarkerFont *font_create(SDL_Surface *image)
{
    if (image->w <= 0 || image->h <= 0)
        return nullptr;
    // calloc clears all 256 glyph rectangles: codes without a run stay empty.
    MarkerFont *font = (MarkerFont *)calloc(1, sizeof(MarkerFont));
    if (!font)
        return nullptr;
    font->surface = image;
    font_scan_glyphs(font);
    current_font = font;
    return font;
}

MarkerFont *font_load(const char *path)
{
    SDL_Surface *image = IMG_Load(path);
    if (!image)
        return nullptr;
    MarkerFont *font = font_create(image);
    if (!font)
        SDL_FreeSurface(image);
    return font;
}

MarkerFont *font_from_surface(SDL_Surface *surface)
{
    return font_create(surface);
}

void font_free(MarkerFont *font)
{
    SDL_FreeSurface(font->surface);
    free(font);
}

// Scales one channel by a factor in units of 1/255, remainder dropped.
static uint8_t tint_channel(uint8_t value, uint8_t factor)
{
    return (uint8_t)(value * factor / 255);
}

// Tints every pixel of `copy` that is not the transparent colour `key`,
// reading the original values from `source`; alpha passes through.
static void tint_pixels(SDL_Surface *source, SDL_Surface *copy, uint32_t key,
                        uint8_t red, uint8_t green, uint8_t blue)
{
    for (int x = 0; x < source->w; x++) {
        for (int y = 0; y < source->h; y++) {
            const uint32_t p = GetPixel(source, x, y);
            if (p == key)
                continue;
            Uint8 r, g, b, a;
            SDL_GetRGBA(p, copy->format, &r, &g, &b, &a);
            PutPixel(copy, x, y, SDL_MapRGBA(copy->format, tint_channel(r, red),
                                             tint_channel(g, green), tint_channel(b, blue), a));
        }
    }
}

MarkerFont *font_tint(MarkerFont *font, int red, int green, int blue)
{
    MarkerFont *tinted = (MarkerFont *)malloc(sizeof(MarkerFont));
    if (!tinted)
        return nullptr;
    tinted->height = font->height;
    for (int code = 0; code < 256; code++)
        tinted->glyphs[code] = font->glyphs[code];
    SDL_Surface *source = font->surface;
    SDL_Surface *copy = SDL_ConvertSurface(source, source->format, source->flags);
    if (!copy) {
        free(tinted);
        return nullptr;
    }
    LockIfNeeded(copy);
    LockIfNeeded(source);
    const uint32_t key = transparent_colour(copy);
    tint_pixels(source, copy, key, (uint8_t)red, (uint8_t)green, (uint8_t)blue);
    UnlockIfNeeded(copy);
    UnlockIfNeeded(source);
    SDL_SetColorKey(copy, SDL_SRCCOLORKEY, key);
    tinted->surface = copy;
    return tinted;
}

void font_set_current(MarkerFont *font)
{
    current_font = font;
}

MarkerFont *font_get_current(void)
{
    return current_font;
}

int font_height(MarkerFont *font)
{
    return font->height;
}

void font_set_height(MarkerFont *font, int height)
{
    if (height >= 0)
        font->height = height;
}

int font_char_width(MarkerFont *font, int code)
{
    return font->glyphs[(uint8_t)code].w;
}
