// credit.png: the end roll that rises over the finale loop. Lettering and
// ornaments on black; black is the key, so the animation shows around them.
#include "lettering.h"
#include "pictures.h"
#include <cmath>

enum RollLineKind { ROLL_TITLE, ROLL_HEADING, ROLL_NAME, ROLL_TEXT, ROLL_ORNAMENT, ROLL_GAP };

// One row of the roll; text is not read for ornaments and gaps.
struct RollLine {
    RollLineKind kind;
    const char *text;
};

// Drawn from top to bottom in this order. The heights add up to 994, so the 1000-pixel layout has
// room for only 6 more pixels before the roll starts above its top edge.
static const RollLine roll_lines[] = {
    {ROLL_TITLE, "kivurel"},
    {ROLL_TEXT, "a velmo production"},
    {ROLL_ORNAMENT, ""},
    {ROLL_HEADING, "code"},
    {ROLL_NAME, "dron"},
    {ROLL_HEADING, "3d art and rendering"},
    {ROLL_NAME, "tavi"},
    {ROLL_HEADING, "planning"},
    {ROLL_NAME, "lumbo"},
    {ROLL_HEADING, "music and organizing"},
    {ROLL_NAME, "kelmot"},
    {ROLL_HEADING, "graphics"},
    {ROLL_NAME, "rustavin"},
    {ROLL_ORNAMENT, ""},
    {ROLL_HEADING, "greetings fly to"},
    {ROLL_TEXT, "everyone at the party place"},
    {ROLL_TEXT, "all sceners who still code"},
    {ROLL_TEXT, "the tracker musicians of the north"},
    {ROLL_TEXT, "our mothers, for the coffee"},
    {ROLL_ORNAMENT, ""},
    {ROLL_TEXT, "no ducks were harmed"},
    {ROLL_TEXT, "in the making of this demo"},
    {ROLL_GAP, ""},
    {ROLL_HEADING, "thank you for watching"},
    {ROLL_TITLE, "velmo"},
};

// Fields not set here stay zero, so chrome is on for titles alone. The default case serves plain
// text; ornaments and gaps never ask for a style.
static LetterStyle roll_style(RollLineKind kind)
{
    LetterStyle s = {};
    // (8, 6, 24) is 0x080618, the matte set in draw_credits_roll, so change them together. It is
    // not pure black, which is the key.
    s.outline = color_rgb(8, 6, 24);
    s.glow = color_rgb(8, 6, 24);
    switch (kind) {
    case ROLL_TITLE:
        s.font = FONT_SANS_BOLD_OBLIQUE;
        s.size = 72;
        s.top = color_rgb(210, 240, 255);
        s.bottom = color_rgb(255, 170, 70);
        s.outline_width = 6;
        s.chrome = true;
        break;
    case ROLL_HEADING:
        s.font = FONT_SANS_BOLD;
        s.size = 20;
        s.top = color_rgb(150, 230, 255);
        s.bottom = color_rgb(80, 160, 255);
        s.outline_width = 4;
        break;
    case ROLL_NAME:
        s.font = FONT_SANS_BOLD;
        s.size = 36;
        s.top = color_rgb(255, 250, 220);
        s.bottom = color_rgb(255, 170, 80);
        s.outline_width = 5;
        break;
    default:
        s.font = FONT_SANS_BOLD;
        s.size = 20;
        s.top = color_rgb(255, 255, 255);
        s.bottom = color_rgb(210, 200, 255);
        s.outline_width = 4;
        break;
    }
    return s;
}

// Vertical space a row takes, larger than its font size: a 72-pixel title gets 90. Both the
// centring sum and the drawing loop use it, so they cannot disagree.
static double line_height(RollLineKind kind)
{
    switch (kind) {
    case ROLL_TITLE: return 90;
    case ROLL_HEADING: return 30;
    case ROLL_NAME: return 46;
    case ROLL_ORNAMENT: return 48;
    case ROLL_GAP: return 20;
    default: return 30;
    }
}

// Centred on x = 320 with y as its middle. The rules run from 150 to 298 and from 342 to 490,
// leaving 12 pixels between each rule and the diamond's tip.
static void ornament(cairo_t *cr, double y)
{
    cairo_set_line_width(cr, 2);
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, 320 + side * 22, y);
        cairo_line_to(cr, 320 + side * 170, y);
    }
    set_color(cr, color_rgb(255, 190, 100));
    cairo_stroke(cr);
    cairo_move_to(cr, 320, y - 10);
    cairo_line_to(cr, 330, y);
    cairo_line_to(cr, 320, y + 10);
    cairo_line_to(cr, 310, y);
    cairo_close_path(cr);
    set_color(cr, color_rgb(255, 240, 200));
    // Keeps the path so that the stroke below outlines the same diamond.
    cairo_fill_preserve(cr);
    set_color(cr, color_rgb(140, 60, 20));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void draw_credits_roll(Picture &pic)
{
    pic.matte = 0x080618;
    cairo_t *cr = canvas_cairo(pic);
    double total = 0;
    for (const RollLine &line : roll_lines)
        total += line_height(line.kind);
    // Centres the roll: (1000 - 994) / 2 starts it at y = 3.
    double y = (1000 - total) / 2;
    for (const RollLine &line : roll_lines) {
        // Ornaments sit at half the row's height and text at 0.78 of it, 70.2 pixels down in a
        // 90-pixel title row. A gap draws nothing but still advances y.
        double h = line_height(line.kind);
        if (line.kind == ROLL_ORNAMENT)
            ornament(cr, y + h / 2);
        else if (line.kind != ROLL_GAP)
            lettering_draw(cr, line.text, 320, y + h * 0.78, roll_style(line.kind));
        y += h;
    }
    canvas_done(cr);
}
