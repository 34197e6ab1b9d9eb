// Lettering with Debian's DejaVu fonts through FreeType and cairo.
#pragma once
#include "canvas.h"
#include <cairo.h>
#include <string>

enum FontStyle {
    FONT_SANS_BOLD,
    FONT_SANS,
    FONT_SERIF_BOLD,
    FONT_SANS_BOLD_OBLIQUE,
    FONT_CONDENSED_BOLD,
};

// Selects the face (loaded once per thread) and size on `cr`. False when the
// font file cannot be read.
bool lettering_select(cairo_t *cr, FontStyle style, double size);
const char *lettering_dir(void);

// Adds the outline of `text` to the path, centred on x (baseline y).
void lettering_path_centered(cairo_t *cr, const char *text, double x, double y);
double lettering_width(cairo_t *cr, const char *text);

// A lettering look: gradient fill from `top` to `bottom` over the letter
// height (with a chrome horizon line when `chrome`), an outline and a soft
// glow drawn as widening translucent strokes.
struct LetterStyle {
    FontStyle font;
    double size;
    Color top, bottom;
    Color outline;
    double outline_width;   // 0: none
    Color glow;
    double glow_width;      // 0: none
    bool chrome;
};

// Draws `text` centred on cx with its baseline at y.
void lettering_draw(cairo_t *cr, const char *text, double cx, double y, const LetterStyle &style);

// Whether every font file can be read; fills `missing` with the first that
// cannot and `package` with the Debian package that holds it.
bool lettering_available(std::string &missing, std::string &package);
