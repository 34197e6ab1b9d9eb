// The demo clock and the program-wide state every scene reads: the time,
// the end request and the size of the screen drawn on.
#pragma once
#include <cstdint>

extern bool quit_requested;     // ends the main loop after the current frame

extern float demo_time;         // centiseconds, the running sum of frame_delta
extern float frame_delta;       // centiseconds since the previous frame's tick reading
extern uint32_t last_ticks;     // milliseconds, the previous frame's tick reading

enum { DEMO_WIDTH = 640, DEMO_HEIGHT = 400, DEMO_BPP = 16 };
const float DEMO_END_TIME = 19200.0f;  // centiseconds
