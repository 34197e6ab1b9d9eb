// The desktop icon: the scroller band's night purple in a rounded square,
// a chrome "k" with the logo's glow, and a sparkle. Drawn at 256 pixels and
// scaled, so every size shows the same picture.
#include "pictures.h"
#include <cstdio>

static const double ICON_DESIGN_SIZE = 256;   // pixels: the size the drawing is laid out in

static void icon_background(cairo_t *cr)
{
    rounded_rect(cr, 8, 8, 240, 240, 44);
    set_linear_gradient(cr, 0, 8, 0, 248, {{0.0, 0.10, 0.05, 0.22}, {1.0, 0.02, 0.02, 0.08}});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 6);
    set_color(cr, color_rgb(255, 70, 200), 0.45f);   // the band's neon rim
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 2);
    set_color(cr, color_rgb(255, 200, 245));
    cairo_stroke(cr);
}

static void icon_draw(cairo_t *cr, int size)
{
    cairo_scale(cr, size / ICON_DESIGN_SIZE, size / ICON_DESIGN_SIZE);
    icon_background(cr);
    LetterStyle s = chrome_style(200);
    s.glow_width = 30;
    lettering_draw(cr, "k", 122, 200, s);
    sparkle(cr, 196, 62, 20, color_rgb(255, 240, 255));
}

int icon_main(int size, const char *out_path)
{
    if (size < 16 || size > 1024) {
        fprintf(stderr, "kivurel_pictures: the icon size must be 16 to 1024 pixels\n");
        return 2;
    }
    std::string missing, package;
    if (!lettering_available(missing, package)) {
        fprintf(stderr, "kivurel_pictures: cannot read %s; the lettering needs Debian's %s\n", missing.c_str(),
                package.c_str());
        return 1;
    }
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t *cr = cairo_create(surface);
    icon_draw(cr, size);
    cairo_destroy(cr);
    std::string temp_path = std::string(out_path) + ".tmp";
    cairo_status_t status = cairo_surface_write_to_png(surface, temp_path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS || rename(temp_path.c_str(), out_path) != 0) {
        remove(temp_path.c_str());
        fprintf(stderr, "kivurel_pictures: cannot write %s: %s\n", out_path, cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
