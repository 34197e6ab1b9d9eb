/*
 * Turns text into cairo paths and paints them in layers: glow, outline, then gradient fill. A font
 * face is loaded when a thread first asks for its style and stays in that thread's cache.
 * Measuring and tracing use whatever font is selected on the context, so selection has to come
 * first; drawing a whole word runs the steps in that order. A separate check opens the font files
 * ahead of any drawing, so that a missing one can be reported with its package.
 */
#include "lettering.h"
#include <cairo-ft.h>
#include <cstdio>
#include <ft2build.h>
#include FT_FREETYPE_H

// Each font file, in FontStyle order, with the Debian package that holds it.
static const struct {
    const char *file;
    const char *package;
} font_files[] = {
    {"DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
    {"DejaVuSans.ttf", "fonts-dejavu-core"},
    {"DejaVuSerif-Bold.ttf", "fonts-dejavu-core"},
    {"DejaVuSans-BoldOblique.ttf", "fonts-dejavu-extra"},
    {"DejaVuSansCondensed-Bold.ttf", "fonts-dejavu-extra"},
};
// Must match the number of rows in font_files and of FontStyle values, because a style indexes
// both that table and the per-thread face cache.
enum { FONT_FILE_COUNT = 5 };

// One FreeType library and face set per thread: FreeType objects are not
// shared across threads.
struct ThreadFonts {
    FT_Library library = nullptr;
    // A null entry means not loaded yet. A failed load leaves it null, so the next request for
    // that style tries the file again.
    cairo_font_face_t *faces[FONT_FILE_COUNT] = {};
};
static thread_local ThreadFonts thread_fonts;

const char *lettering_dir(void) { return "/usr/share/fonts/truetype/dejavu"; }

static cairo_font_face_t *face_for(FontStyle style)
{
    ThreadFonts &tf = thread_fonts;
    if (tf.faces[style])
        return tf.faces[style];
    if (!tf.library && FT_Init_FreeType(&tf.library) != 0)
        return nullptr;
    char path[512];
    snprintf(path, sizeof path, "%s/%s", lettering_dir(), font_files[style].file);
    FT_Face face;
    if (FT_New_Face(tf.library, path, 0, &face) != 0) {
        fprintf(stderr, "kivurel_pictures: cannot read the font %s\n", path);
        return nullptr;
    }
    // The cairo face goes on using the FT_Face, so neither may be released while the cache holds
    // it.
    tf.faces[style] = cairo_ft_font_face_create_for_ft_face(face, 0);
    return tf.faces[style];
}

bool lettering_select(cairo_t *cr, FontStyle style, double size)
{
    cairo_font_face_t *face = face_for(style);
    if (!face)
        return false;
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Without hinting or rounded metrics, outlines and advances scale evenly with the size, so
    // centring works with fractional widths.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    return true;
}

double lettering_width(cairo_t *cr, const char *text)
{
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    // The advance, unlike the ink width, counts side bearings and trailing spaces.
    return ext.x_advance;
}

void lettering_path_centered(cairo_t *cr, const char *text, double x, double y)
{
    cairo_move_to(cr, x - lettering_width(cr, text) / 2, y);
    cairo_text_path(cr, text);
}

static void set_letter_fill(cairo_t *cr, const LetterStyle &s, double y)
{
    // The gradient covers 0.74 of the size above the baseline: size 100 at y 200 runs from 126 to
    // 200.
    double top = y - s.size * 0.74, bottom = y;
    std::vector<GradientStop> stops = {{0.0, s.top.r, s.top.g, s.top.b}};
    if (s.chrome)  // sky above a dark horizon line, warm ground below
        stops.insert(stops.end(), {{0.5, 0.28, 0.42, 0.85},
                                   {0.53, 0.10, 0.05, 0.20},
                                   {0.58, s.bottom.r * 0.8, s.bottom.g * 0.6, s.bottom.b * 0.5},
                                   {1.0, 1.0, 0.97, 0.85}});
    else
        stops.push_back({1.0, s.bottom.r, s.bottom.g, s.bottom.b});
    set_linear_gradient(cr, 0, top, 0, bottom, stops);
}

void lettering_draw(cairo_t *cr, const char *text, double cx, double y, const LetterStyle &s)
{
    // Selecting before cairo_save means the font stays selected on `cr` after the call, while line
    // settings are restored.
    if (!lettering_select(cr, s.font, s.size))
        return;
    cairo_save(cr);
    // The path is not part of what cairo_save keeps, so leftovers from the caller are dropped
    // here.
    cairo_new_path(cr);
    lettering_path_centered(cr, text, cx, y);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Widest stroke first. With outline 4 and glow 20 the widths go from 24 down to 5; close to
    // the letter all 20 passes overlap and add up to about 51% cover, fading outwards.
    for (int i = 20; i >= 1 && s.glow_width > 0; i--) {
        cairo_set_line_width(cr, s.outline_width + s.glow_width * i / 20.0);
        set_color(cr, s.glow, 0.035f);
        cairo_stroke_preserve(cr);
    }
    // The stroke is centred on the letter edge; the fill that follows covers its inner half.
    if (s.outline_width > 0) {
        cairo_set_line_width(cr, s.outline_width);
        set_color(cr, s.outline);
        cairo_stroke_preserve(cr);
    }
    set_letter_fill(cr, s, y);
    cairo_fill(cr);
    cairo_restore(cr);
}

bool lettering_available(std::string &missing, std::string &package)
{
    for (const auto &font : font_files) {
        std::string path = std::string(lettering_dir()) + "/" + font.file;
        FILE *f = fopen(path.c_str(), "rb");
        if (!f) {
            missing = path;
            package = font.package;
            return false;
        }
        fclose(f);
    }
    return true;
}
