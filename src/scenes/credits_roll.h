// The credits roll: two bars frame the screen, then five portraits with
// their role labels slide in from the left, rest and slide back out; the
// title picture follows alone.
#pragma once
#include "assets/asset_handles.h"

enum { CREDITS_TITLE_INDEX = 5 };  // credits_index showing the title picture

// Where the frame's parts rest on the screen, in pixels.
enum {
    CREDITS_VBAR_X = 490,   // bar_vertical's left edge; a label must end before it
    CREDITS_HBAR_Y = -5,    // bar_horizontal's top edge
    CREDITS_HBAR_REST_X = 10,  // bar_horizontal's left edge once it has slid in
    CREDITS_LABEL_X = 28,   // a label's left edge
    CREDITS_LABEL_Y = 8,    // a label's top edge
};

// One row per credit_portraits entry, in the order they are shown. The
// picture tools and tests read the labels here too.
struct CreditRow {
    int portrait_y;     // pixels
    const char *label;  // printed as its own format: it holds no directives
};
extern const CreditRow CREDIT_ROWS[CREDIT_COUNT];

extern float credits_speed;  // common factor of every motion; 0.2
extern float hbar_x;         // screen column of bar_horizontal's left edge; rests at 10
extern float vbar_y;         // screen row of bar_vertical's top edge; rests at 0
extern float portrait_x;     // screen column of the current portrait's left edge
extern float portrait_hold;  // countdown of the current portrait's rest
extern int credits_phase;    // 0: sliding in; 1: resting, then sliding out
extern int credits_index;    // 0-4: the credit shown; 5: the title picture
