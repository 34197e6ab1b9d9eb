// The demo clock: the one time base of the demo. The main loop advances it
// once per frame, before the scene runs (driver/main_loop.cpp); the scenes
// only read it, deciding what to draw from demo_time and moving every
// animation by a multiple of frame_delta.
#pragma once

extern float demo_time;    // centiseconds, the running sum of frame_delta
extern float frame_delta;  // centiseconds since the previous frame's tick reading

const float DEMO_END_TIME = 19200.0f;  // centiseconds: the timeline ends here
