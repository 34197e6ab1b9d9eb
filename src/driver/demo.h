// The program's entry points: start-up, shutdown and the whole run. Only
// main, the tools that run the demo and the tests call them.
#pragma once
#include "clock/demo_clock.h"
#include "display/display.h"   // screen: set by start-up

// Start-up: SDL, video mode, sound, music, assets, starting gamma.
// Returns 0 when the demo is ready to run, or the exit status (1) after a
// start-up failure, whose message has already been written.
int demo_startup(void);

// Shutdown after the main loop: gamma 1.0, SDL_Quit, music closed.
void demo_shutdown(void);

// The whole program: start-up, main loop, shutdown. Returns the exit status.
int demo_main(void);
