// The grid-font scroller. One character counter and one 40-character window
// serve all five lines, so a line whose copy is skipped shows the characters
// the previous line copied.
#include "scenes/scroller.h"
#include "scenes/scenes.h"
#include "text/grid_font.h"
#include "assets/asset_handles.h"
#include "clock/demo_clock.h"
#include "display/display.h"
#include "scenes/scene_blit.h"

#include <cmath>
#include <cstring>

// Adjacent string literals join at compile time, so each text below is a single array whose length
// sizeof can give.
#define SPACES_10 "          "
#define SPACES_50 SPACES_10 SPACES_10 SPACES_10 SPACES_10 SPACES_10
#define SPACES_100 SPACES_50 SPACES_50
#define FULL_STOPS_11 "..........."

static const char scroll_text_0[] =
    SPACES_50 "velmo demogroup presents:        the c64-style english language scroller "
    "type of part or something, this is fun." SPACES_100 SPACES_10 "      ";
static const char scroll_text_1[] =
    SPACES_50 "writing scrollertexts is always the hard part. so it seems today too. "
    "it's 0:53 on my windows98 clock(echh). linux!" SPACES_100 SPACES_10 "   ";
static const char scroll_text_2[] =
    SPACES_50 "today i have been smoking a lot and i have also seen my friends naked butt"
    FULL_STOPS_11 FULL_STOPS_11 FULL_STOPS_11 SPACES_100 SPACES_10 SPACES_10 " ";
static const char scroll_text_3[] =
    SPACES_50 "its kelmot taking the keyboard. fuckin lame party. only quake. i hope the "
    "compos will be good. fastmusic was ok, i was second." SPACES_100 "   ";
static const char scroll_text_4[] =
    SPACES_50 "seems that lately some people have been dissing our better than sex "
    "productions... :) it's true. they are! try them out!" SPACES_100 SPACES_10;

// sizeof counts the terminating zero.
static_assert(sizeof scroll_text_0 == 278 + 1, "line 0 is 278 characters");
static_assert(sizeof scroll_text_1 == 278 + 1, "line 1 is 278 characters");
static_assert(sizeof scroll_text_2 == 278 + 1, "line 2 is 278 characters");
static_assert(sizeof scroll_text_3 == 279 + 1, "line 3 is 279 characters");
static_assert(sizeof scroll_text_4 == 280 + 1, "line 4 is 280 characters");

const char *const scroll_texts[SCROLL_LINE_COUNT] = {
    scroll_text_0, scroll_text_1, scroll_text_2, scroll_text_3, scroll_text_4,
};
// Indexed by the same k as scroll_texts, so the two tables must keep the same order.
static const int scroll_lengths[SCROLL_LINE_COUNT] = {
    sizeof scroll_text_0 - 1, sizeof scroll_text_1 - 1, sizeof scroll_text_2 - 1,
    sizeof scroll_text_3 - 1, sizeof scroll_text_4 - 1,
};

// copy_window writes only the first 40 bytes; the 41st keeps its initial zero and ends the string.
char scroll_window[SCROLL_WINDOW_CHARS + 1] = {};
float scroll_pixel_offset = 0.0f;
float scroll_char_offset = 0.0f;
double sway_phase = 0.0;

const double SCROLL_SPEED = 1.2;     // pixels per centisecond
const float CHAR_WIDTH = 16.0f;      // pixels
const double SWAY_SPEED = 0.01;      // radians per centisecond
const double SWAY_WRAP = 360.0;      // radians
const double SWAY_HEIGHT = 5.0;      // pixels
const int SCROLL_LEFT = 2;           // screen column of a line at offset 0
const int LOWER_LOGO_ROW = 272;      // screen row of the lower logo

static void advance_pixel_offset(void)
{
    scroll_pixel_offset = (float)(scroll_pixel_offset + SCROLL_SPEED * frame_delta);
    // The remainder past 16 is dropped and the counter moves one character at most per frame: 15.6
    // + 1.2 gives 0, not 0.8.
    if (scroll_pixel_offset >= CHAR_WIDTH) {
        scroll_pixel_offset = 0.0f;
        scroll_char_offset = scroll_char_offset + 1.0f;
    }
}

// Copies line k's 40 characters at the counter, or resets the shared
// counter once it has reached the line's last window.
static void copy_window(int k)
{
    int last_start = scroll_lengths[k] - SCROLL_WINDOW_CHARS;
    int n = (int)scroll_char_offset;
    if (n >= 0 && n < last_start)
        memcpy(scroll_window, scroll_texts[k] + n, SCROLL_WINDOW_CHARS);
    n = (int)scroll_char_offset;
    if (n >= last_start)
        scroll_char_offset = 0.0f;
}

void sway_advance(double rate)
{
    sway_phase = sway_phase + rate * frame_delta;
    if (sway_phase >= SWAY_WRAP)
        sway_phase = 0.0;
}

static int line_row(int k)
{
    double s = SWAY_HEIGHT * sin(sway_phase), c = SWAY_HEIGHT * cos(sway_phase);
    switch (k) {
    case 0: return (int)(195 + s);
    case 1: return (int)(163 - s);
    case 2: return (int)(131 - c);
    case 3: return (int)(227 + s);
    default: return (int)(249 + c);
    }
}

void scroller_step(void)
{
    advance_pixel_offset();
    // Runs from 2 down to -13 as the offset grows. When the offset returns to 0 the counter has
    // moved on one character, so the text continues leftwards.
    int x = SCROLL_LEFT - (int)scroll_pixel_offset;
    for (int k = 0; k < SCROLL_LINE_COUNT; k++) {
        copy_window(k);
        // Once per frame and before the first line_row call, so all five lines are placed by the
        // same phase.
        if (k == 0)
            sway_advance(SWAY_SPEED);
        draw_grid_text(x, line_row(k), scroll_window, screen);
    }
    // Drawn after the text, so the logos cover any part of a line that reaches under them.
    scene_blit(scroller_logo, screen, 0, 0);
    scene_blit(scroller_logo, screen, 0, LOWER_LOGO_ROW);
}
