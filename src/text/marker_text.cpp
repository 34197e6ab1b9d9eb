// Text output with marker fonts: characters, strings, widths, lines aligned
// across the destination, justified lines and text rendered into a surface.
#include "text/marker_font.h"

#include "raster/pixel.h"

#include <cstdint>
#include <cstring>

enum { SPACE_CODE = 32 };

// SDL rectangles hold signed 16-bit positions; a character placed beyond
// them could only wrap around onto the surface, so it is not drawn.
static bool fits_rect_position(int x, int y)
{
    return x >= INT16_MIN && x <= INT16_MAX && y >= INT16_MIN && y <= INT16_MAX;
}

int font_put_char(SDL_Surface *dest, MarkerFont *font, int x, int y, int code)
{
    const SDL_Rect glyph = font->glyphs[(uint8_t)code];
    SDL_Rect src = glyph;
    if (src.h > font->height)
        src.h = (Uint16)font->height;
    if (code != SPACE_CODE && fits_rect_position(x, y)) {
        SDL_Rect to = {(Sint16)x, (Sint16)y, 0, 0};
        SDL_UpperBlit(font->surface, &src, dest, &to);
    }
    return glyph.w;
}

int font_put_char_cur(SDL_Surface *dest, int x, int y, int code)
{
    return font_put_char(dest, font_get_current(), x, y, code);
}

// Draws the first `length` bytes of `text` from x on; returns their advance.
static int put_chars(SDL_Surface *dest, MarkerFont *font, int x, int y, const char *text, size_t length)
{
    int advance = 0;
    for (size_t i = 0; i < length; i++)
        advance += font_put_char(dest, font, x + advance, y, (uint8_t)text[i]);
    return advance;
}

void font_put_string(SDL_Surface *dest, MarkerFont *font, int x, int y, const char *text)
{
    put_chars(dest, font, x, y, text, strlen(text));
}

void font_put_string_cur(SDL_Surface *dest, int x, int y, const char *text)
{
    font_put_string(dest, font_get_current(), x, y, text);
}

int font_text_width(MarkerFont *font, const char *text)
{
    int width = 0;
    for (const char *p = text; *p; p++)
        width += font->glyphs[(uint8_t)*p].w;
    return width;
}

int font_text_width_cur(const char *text)
{
    return font_text_width(font_get_current(), text);
}

int count_spaces(const char *text)
{
    int spaces = 0;
    for (const char *p = text; *p; p++)
        if (*p == ' ')
            spaces++;
    return spaces;
}

void font_put_left(SDL_Surface *dest, MarkerFont *font, int y, const char *text)
{
    font_put_string(dest, font, 0, y, text);
}

void font_put_left_cur(SDL_Surface *dest, int y, const char *text)
{
    font_put_left(dest, font_get_current(), y, text);
}

void font_put_centered(SDL_Surface *dest, MarkerFont *font, int y, const char *text)
{
    font_put_string(dest, font, dest->w / 2 - font_text_width(font, text) / 2, y, text);
}

void font_put_centered_cur(SDL_Surface *dest, int y, const char *text)
{
    font_put_centered(dest, font_get_current(), y, text);
}

// Ends one column short of the right edge.
void font_put_right(SDL_Surface *dest, MarkerFont *font, int y, const char *text)
{
    font_put_string(dest, font, dest->w - font_text_width(font, text) - 1, y, text);
}

void font_put_right_cur(SDL_Surface *dest, int y, const char *text)
{
    font_put_right(dest, font_get_current(), y, text);
}

// Spreads the free columns over the gaps between words so that the last
// word ends on the destination's last column; the first rem + 1 gaps take
// one column more. Words are drawn straight from the text.
void font_put_justified(SDL_Surface *dest, MarkerFont *font, int y, const char *text)
{
    const int spaces = count_spaces(text);
    const int slack = dest->w - 1 - font_text_width(font, text);
    if (spaces == 0 || slack <= 0) {
        font_put_string(dest, font, 0, y, text);
        return;
    }
    const int per_gap = slack / spaces;
    int extra = slack % spaces;
    int x = 0;
    const char *word = text;
    for (const char *space = strchr(word, ' '); space; space = strchr(word, ' ')) {
        x += put_chars(dest, font, x, y, word, (size_t)(space - word));
        x += font_char_width(font, SPACE_CODE) + per_gap;
        if (extra >= 0) {
            x++;
            extra--;
        }
        word = space + 1;
    }
    font_put_string(dest, font, x, y, word);
}

void font_put_justified_cur(SDL_Surface *dest, int y, const char *text)
{
    font_put_justified(dest, font_get_current(), y, text);
}

// A paletted text surface takes the font image's colours, so that the glyph
// indices keep their meaning when blitted across.
static void copy_palette(SDL_Surface *from, SDL_Surface *to)
{
    SDL_Palette *palette = from->format->palette;
    if (palette && to->format->palette)
        SDL_SetColors(to, palette->colors, 0, palette->ncolors);
}

SDL_Surface *font_render_text(MarkerFont *font, const char *text)
{
    SDL_Surface *image = font->surface;
    const SDL_PixelFormat *format = image->format;
    SDL_Surface *rendered = SDL_CreateRGBSurface(image->flags, font_text_width(font, text), font->height,
                                                 format->BitsPerPixel, format->Rmask, format->Gmask,
                                                 format->Bmask, 0);
    if (!rendered)
        return nullptr;
    copy_palette(image, rendered);
    LockIfNeeded(image);
    const uint32_t key = GetPixel(image, 0, image->h - 1);
    UnlockIfNeeded(image);
    SDL_FillRect(rendered, nullptr, key);
    font_put_string(rendered, font, 0, 0, text);
    SDL_SetColorKey(rendered, SDL_SRCCOLORKEY, key);
    return rendered;
}

SDL_Surface *font_render_text_cur(const char *text)
{
    return font_render_text(font_get_current(), text);
}
