// Drawing helpers shared by the drawn characters: ink outlines, ellipses
// and soft shading from the upper left.
#pragma once
#include "canvas.h"

extern const Color figure_ink;
void figure_outline(cairo_t *cr, double width);
void figure_ellipse(cairo_t *cr, double cx, double cy, double rx, double ry);
void figure_fill_shaded(cairo_t *cr, Color c, double cx, double cy, double r);
