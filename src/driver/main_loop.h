// The main loop, and what only the loop and start-up touch: the end request
// and the clock's tick reading. The clock's values, which every scene reads,
// are clock/demo_clock.h.
#pragma once
#include <cstdint>

extern bool quit_requested;     // ends the main loop after the current frame
extern uint32_t last_ticks;     // milliseconds, the previous frame's tick reading

// Ends the program with status 1 and a message on standard error once the
// display is gone, without entering SDL's teardown (start-up).
[[noreturn]] void demo_end_display_lost(void);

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
