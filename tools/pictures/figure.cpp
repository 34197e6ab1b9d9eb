/*
 * Builds ellipse paths, shades them and strokes them in ink; shading keeps the current path so
 * that an outline can follow, and the outline's stroke then clears it.
 */
#include "figure.h"
#include <cmath>

const Color figure_ink = {0.10f, 0.05f, 0.10f};

void figure_outline(cairo_t *cr, double width)
{
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    set_color(cr, figure_ink);
    cairo_stroke(cr);
}

void figure_ellipse(cairo_t *cr, double cx, double cy, double rx, double ry)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // Restoring here keeps the path but drops the scale, so a later stroke has even width all
    // round.
    cairo_restore(cr);
}

void figure_fill_shaded(cairo_t *cr, Color c, double cx, double cy, double r)
{
    Color hi = color_mix(c, color_rgb(255, 255, 255), 0.25f), lo = color_scale(c, 0.62f);
    set_radial_gradient(cr, cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r * 1.15,
                        {{0, hi.r, hi.g, hi.b}, {0.6, c.r, c.g, c.b}, {1, lo.r, lo.g, lo.b}});
    cairo_fill_preserve(cr);
}
