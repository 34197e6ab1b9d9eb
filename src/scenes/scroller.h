// The grid-font scroller: five lines of text scroll from right to left
// across the middle band of the screen, each swaying up and down, between
// two copies of the scroller logo.
#pragma once

enum {
    SCROLL_LINE_COUNT = 5,
    SCROLL_WINDOW_CHARS = 40,  // characters shown per line
};

// The five texts, each 50 spaces, a message and trailing spaces.
extern const char *const scroll_texts[SCROLL_LINE_COUNT];

// The 40 characters last copied from a text, zero-terminated; one buffer
// serves all five lines. Empty until the scene's first frame.
extern char scroll_window[SCROLL_WINDOW_CHARS + 1];

extern float scroll_pixel_offset;  // pixels, in [0, 16) after each frame
extern float scroll_char_offset;   // characters, a whole number; shared by the lines

// Sway of the lines (radians, below 360); the tunnel continues from the
// value this scene leaves.
extern double sway_phase;

// Advances sway_phase by `rate` radians per centisecond of frame_delta; at
// 360 or above it restarts at 0. The scroller and the tunnel both sway by it.
void sway_advance(double rate);
