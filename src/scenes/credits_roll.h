// The credits roll: two bars frame the screen, then five portraits with
// their role labels slide in from the left, rest and slide back out; the
// title picture follows alone.
#pragma once

enum { CREDITS_TITLE_INDEX = 5 };  // credits_index showing the title picture

extern float credits_speed;  // common factor of every motion; 0.2
extern float hbar_x;         // screen column of bar_horizontal's left edge; rests at 10
extern float vbar_y;         // screen row of bar_vertical's top edge; rests at 0
extern float portrait_x;     // screen column of the current portrait's left edge
extern float portrait_hold;  // countdown of the current portrait's rest
extern int credits_phase;    // 0: sliding in; 1: resting, then sliding out
extern int credits_index;    // 0-4: the credit shown; 5: the title picture
