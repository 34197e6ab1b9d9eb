// The wave windows: seven translucent windows bob on a travelling sine wave
// over a backdrop, each showing the middle of a looping 53-frame animation.
#pragma once
#include <SDL.h>

enum { WAVE_WINDOW_COUNT = 7 };

const int WAVE_WINDOW_SPACING = 100;                       // pixels between window left edges
const SDL_Rect WAVE_WINDOW_SOURCE = {220, 115, 200, 170};  // what each window shows of the canvas

// Position in a 53-frame sequence (frames); starts at 1. The end roll
// advances it by the same rule, so its animation resumes where this left off.
extern float sequence_frame;

// Phase of window i (i = -1 to 5) at index i + 1 (radians); all start at 0.
extern double window_phase[WAVE_WINDOW_COUNT];

// Advances sequence_frame by 0.4 frames per centisecond of frame_delta,
// rounded to single precision; at 53 or above it restarts at 0.
void advance_sequence_frame(void);
