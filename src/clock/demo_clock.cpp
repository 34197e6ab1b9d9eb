// Program-wide state, kept apart so that any module can link it alone.
#include "clock/demo_clock.h"
#include "driver/main_loop.h"

bool quit_requested = false;

float demo_time = 0.0f;
float frame_delta = 0.0f;
uint32_t last_ticks = 0;

bool clock_virtual = false;
uint32_t clock_virtual_ticks = 0;
