// The demo's program-wide state and its lifecycle.
#pragma once
#include "display/display.h"   // screen: every scene draws there
#include <SDL.h>
#include <cstdint>

extern bool quit_requested;     // ends the main loop after the current frame

extern float demo_time;         // centiseconds, the running sum of frame_delta
extern float frame_delta;       // centiseconds since the previous frame's tick reading
extern uint32_t last_ticks;     // milliseconds, the previous frame's tick reading

enum { DEMO_WIDTH = 640, DEMO_HEIGHT = 400, DEMO_BPP = 16 };
const float DEMO_END_TIME = 19200.0f;  // centiseconds

// Start-up: SDL, video mode, sound, music, assets, starting gamma.
// Returns 0 when the demo is ready to run, or the exit status (1) after a
// start-up failure, whose message has already been written.
int demo_startup(void);

// Shutdown after the main loop: gamma 1.0, SDL_Quit, music closed.
void demo_shutdown(void);

// The whole program: start-up, main loop, shutdown. Returns the exit status.
int demo_main(void);
