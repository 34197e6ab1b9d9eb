// Proportional bitmap fonts scanned from marker images: row 0 marks each
// glyph's column span, rows below hold the pictures, the bottom-left pixel
// is the transparent colour.
#pragma once
#include <SDL.h>

struct MarkerFont {
    int height;              // pixels; limits the rows drawn of each glyph
    SDL_Surface *surface;    // owned; its colour key is the font's transparent colour
    SDL_Rect glyphs[256];    // source rectangle per code; w is also the advance
};

// Creating, freeing, the current font.
MarkerFont *font_load(const char *path);            // null on failure; becomes current
MarkerFont *font_from_surface(SDL_Surface *surface);  // takes the surface over; becomes current
void font_free(MarkerFont *font);
MarkerFont *font_tint(MarkerFont *font, int red, int green, int blue);  // null on failure
void font_set_current(MarkerFont *font);
MarkerFont *font_get_current(void);
int font_height(MarkerFont *font);
void font_set_height(MarkerFont *font, int height);  // negative values are ignored
int font_char_width(MarkerFont *font, int code);
void font_scan_glyphs(MarkerFont *font);

// Drawing and measuring; each _cur form uses the current font.
int font_put_char(SDL_Surface *dest, MarkerFont *font, int x, int y, int code);
int font_put_char_cur(SDL_Surface *dest, int x, int y, int code);
void font_put_string(SDL_Surface *dest, MarkerFont *font, int x, int y, const char *text);
void font_put_string_cur(SDL_Surface *dest, int x, int y, const char *text);
int font_text_width(MarkerFont *font, const char *text);
int font_text_width_cur(const char *text);
void font_put_left(SDL_Surface *dest, MarkerFont *font, int y, const char *text);
void font_put_left_cur(SDL_Surface *dest, int y, const char *text);
void font_put_centered(SDL_Surface *dest, MarkerFont *font, int y, const char *text);
void font_put_centered_cur(SDL_Surface *dest, int y, const char *text);
void font_put_right(SDL_Surface *dest, MarkerFont *font, int y, const char *text);
void font_put_right_cur(SDL_Surface *dest, int y, const char *text);
void font_put_justified(SDL_Surface *dest, MarkerFont *font, int y, const char *text);
void font_put_justified_cur(SDL_Surface *dest, int y, const char *text);
SDL_Surface *font_render_text(MarkerFont *font, const char *text);  // caller frees; null on failure
SDL_Surface *font_render_text_cur(const char *text);
int count_spaces(const char *text);

// printf-style output through one shared 1024-byte buffer (1023 characters).
void font_printf(SDL_Surface *dest, MarkerFont *font, int x, int y, const char *format, ...);
void font_printf_cur(SDL_Surface *dest, int x, int y, const char *format, ...);
void font_printf_left(SDL_Surface *dest, MarkerFont *font, int y, const char *format, ...);
void font_printf_left_cur(SDL_Surface *dest, int y, const char *format, ...);
void font_printf_centered(SDL_Surface *dest, MarkerFont *font, int y, const char *format, ...);
void font_printf_centered_cur(SDL_Surface *dest, int y, const char *format, ...);
void font_printf_right(SDL_Surface *dest, MarkerFont *font, int y, const char *format, ...);
void font_printf_right_cur(SDL_Surface *dest, int y, const char *format, ...);
void font_printf_justified(SDL_Surface *dest, MarkerFont *font, int y, const char *format, ...);
void font_printf_justified_cur(SDL_Surface *dest, int y, const char *format, ...);

extern MarkerFont *label_font;  // the credits roll's labels, from "GFX/parafont.png"
