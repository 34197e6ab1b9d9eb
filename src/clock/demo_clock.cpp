// The demo clock's two values, apart from the loop that advances them, so
// that a scene and its test link the clock without the loop.
#include "clock/demo_clock.h"

float demo_time = 0.0f;
float frame_delta = 0.0f;
