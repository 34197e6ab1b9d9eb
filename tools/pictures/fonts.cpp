// The two font sheets: the 16x16 grid font (our 8x8 shapes doubled, with a
// warm gradient and a shadow) and the proportional label font in the
// marker format, lettered with DejaVu Sans Bold.
#include "grid_glyphs.h"
#include "lettering.h"
#include "pictures.h"
#include <cmath>

// Ink colour of row y (0-15) of a grid cell: pale gold at the top through
// orange to a hot pink at the foot.
static Color grid_ink(int y)
{
    const Color top = color_rgb(255, 250, 205), mid = color_rgb(255, 178, 52), foot = color_rgb(236, 58, 118);
    float t = y / 13.0f;
    return t < 0.5f ? color_mix(top, mid, t * 2) : color_mix(mid, foot, t * 2 - 1);
}

static void draw_grid_cell(Picture &pic, int cell)
{
    int ox = (cell % 32) * 16, oy = (cell / 32) * 16;
    const uint32_t shadow = pack_rgb(color_rgb(70, 24, 84));
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            bool ink = grid_glyph_ink(cell, x / 2, y / 2);
            uint32_t value = 0;
            if (ink) {
                Color c = grid_ink(y);
                if ((x & 1) == 0 && (y & 1) == 0)
                    c = color_mix(c, color_rgb(255, 255, 255), 0.25f);  // bevel light on each block
                value = pack_rgb(c);
            } else if (grid_glyph_ink(cell, (x - 1) / 2, (y - 1) / 2) && x > 0 && y > 0) {
                value = shadow;
            }
            pic.px[size_t(oy + y) * pic.w + ox + x] = value;
        }
    }
}

void draw_grid_font(Picture &pic)
{
    for (int cell = 0; cell < GRID_GLYPH_COUNT; cell++)
        draw_grid_cell(pic, cell);
}

// The label font: glyphs for codes 33 to 126, laid out left to right, each
// preceded by one marker pixel in row 0.
enum {
    LABEL_HEIGHT = 28,        // image rows: marker row + 27 picture rows
    LABEL_BASELINE = 21,      // row of the baseline
};
static const double label_size = 20.0;
static const double label_pad = 1.5;  // pixels beside the ink for the outline
static const uint32_t label_marker = 0xFFFF00FFu;  // magenta
static const Color label_outline_color = {20 / 255.0f, 22 / 255.0f, 58 / 255.0f};

struct LabelGlyph {
    int width;      // column span = advance
    double pen_x;   // pen offset within the span
};

static LabelGlyph measure_label_glyph(cairo_t *cr, int code)
{
    char text[2] = {char(code), 0};
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    double pen = label_pad + (ext.x_bearing < 0 ? -ext.x_bearing : 0);
    int width = int(std::ceil(ext.x_advance)) + 1;
    int ink_right = int(std::ceil(pen + ext.x_bearing + ext.width + label_pad));
    if (ink_right > width)
        width = ink_right;
    return LabelGlyph{width, pen};
}

static void letter_label_glyph(cairo_t *cr, int code, double x)
{
    char text[2] = {char(code), 0};
    cairo_move_to(cr, x, LABEL_BASELINE);
    cairo_text_path(cr, text);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 3.0);
    set_color(cr, label_outline_color);
    cairo_stroke_preserve(cr);
    set_linear_gradient(cr, 0, 5, 0, LABEL_BASELINE,
                        {{0.0, 1.0, 1.0, 1.0}, {0.55, 0.78, 0.92, 1.0}, {1.0, 0.45, 0.70, 1.0}});
    cairo_fill(cr);
}

void draw_label_font(Picture &pic)
{
    // Measure on a scratch picture first: the sheet's width follows the glyphs.
    Picture scratch;
    picture_init(scratch, "scratch", 8, 8, FORMAT_TRUECOLOR, 0);
    cairo_t *measure = canvas_cairo(scratch);
    lettering_select(measure, FONT_SANS_BOLD, label_size);
    LabelGlyph glyphs[94];
    int width = 1;
    for (int code = 33; code <= 126; code++) {
        glyphs[code - 33] = measure_label_glyph(measure, code);
        width += glyphs[code - 33].width + 1;
    }
    canvas_done(measure);

    std::string name = pic.name;
    picture_init(pic, name.c_str(), width, LABEL_HEIGHT, FORMAT_TRUECOLOR, 0);
    pic.matte = pack_rgb(label_outline_color) & 0xFFFFFF;
    pic.opaque_from = 80;
    cairo_t *cr = canvas_cairo(pic);
    lettering_select(cr, FONT_SANS_BOLD, label_size);
    int x = 1;
    pic.px[0] = label_marker;
    for (int i = 0; i < 94; i++) {
        cairo_save(cr);
        cairo_rectangle(cr, x, 1, glyphs[i].width, LABEL_HEIGHT - 1);
        cairo_clip(cr);
        letter_label_glyph(cr, 33 + i, x + glyphs[i].pen_x);
        cairo_restore(cr);
        x += glyphs[i].width;
        pic.px[x] = label_marker;
        x++;
    }
    canvas_done(cr);
    for (int px = 0; px < pic.w; px++)   // row 0: marker pixels, the rest the transparent colour
        if (pic.px[px] != label_marker)
            pic.px[px] = 0;
    for (size_t i = pic.w; i < pic.px.size(); i++)  // no picture pixel may read as the marker
        if ((pic.px[i] & 0xFFFFFF) == (label_marker & 0xFFFFFF))
            pic.px[i] -= 0x010000;
}
