// The main loop and the demo clock.
#pragma once
#include <cstdint>

// Runs frames until one ends with quit_requested set.
void run_main_loop(void);

// One pass of the loop: events, clock, clear, scene, end of timeline, beat
// flash, flip, music start. Returns false once quit_requested is set.
bool main_loop_frame(void);

// Advances the clock from a tick reading (milliseconds since SDL_Init).
void clock_advance(uint32_t ticks);

// The virtual clock: when clock_virtual is set, each frame reads
// clock_virtual_ticks instead of SDL_GetTicks, so tests and tools run the
// real timeline frame-exact.
extern bool clock_virtual;
extern uint32_t clock_virtual_ticks;  // milliseconds
