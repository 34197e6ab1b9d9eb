// Runs the whole timeline once on the virtual clock with one pattern of tick
// steps, over the data directory given, and reports what it ran. Built with
// AddressSanitizer and UndefinedBehaviorSanitizer by check_sanitizers.sh;
// any finding of theirs ends the run with a report on standard error.
//
//   kivurel_sanitize_timeline DATA_DIR PATTERN
//
// Patterns (milliseconds per frame):
//   steady        50 every frame
//   jittery       16 0 3 41 17 1 250 9 0 33, over and over
//   zero-tiny     40, but in the starfield's first 5 seconds a zero step
//                 and a 1 ms step in turn, so stars creep to depths just
//                 above 0 and their projections leave the 32-bit range
//   stalls        20, with a stall of 2 to 40 seconds every 150 frames,
//                 landing the clock deep inside scenes in one frame
//   long-startup  a first frame 10 minutes after SDL_Init: the timeline is
//                 over at once
//   wrap          50, with the tick counter 30 seconds short of its 32-bit
//                 wrap when the loop starts
#include "driver/demo.h"
#include "driver/main_loop.h"
#include "driver/schedule.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static const int FRAME_LIMIT = 400000;  // far above any pattern: a guard against a clock that stalls

struct Pattern {
    const char *name;
    uint32_t (*step)(int frame);  // milliseconds to the next tick reading
};

static uint32_t steady_step(int) { return 50; }

static uint32_t jittery_step(int frame)
{
    static const uint32_t steps[] = {16, 0, 3, 41, 17, 1, 250, 9, 0, 33};
    return steps[frame % 10];
}

static uint32_t zero_tiny_step(int frame)
{
    if (demo_time >= 5990.0f && demo_time < 6500.0f)
        return frame % 2 ? 1 : 0;
    return 40;
}

// A small LCG of our own, so every run stalls at the same frames.
static uint32_t stall_random = 12345;

static uint32_t stalls_step(int frame)
{
    if (frame == 0 || frame % 150 != 0)
        return 20;
    stall_random = stall_random * 1103515245u + 12345u;
    return 2000 + (stall_random >> 8) % 38001;
}

static uint32_t long_startup_step(int frame) { return frame == 0 ? 600000 : 50; }

static const Pattern PATTERNS[] = {
    {"steady", steady_step},       {"jittery", jittery_step},
    {"zero-tiny", zero_tiny_step}, {"stalls", stalls_step},
    {"long-startup", long_startup_step}, {"wrap", steady_step},
};

static const Pattern *find_pattern(const char *name)
{
    for (const Pattern &p : PATTERNS)
        if (strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

static int count_scenes(const bool *reached)
{
    int n = 0;
    for (int s = SCENE_OPENING_LOGO; s <= SCENE_END_ROLL; s++)
        n += reached[s];
    return n;
}

int main(int argc, char **argv)
{
    const Pattern *pattern = argc == 3 ? find_pattern(argv[2]) : nullptr;
    if (!pattern) {
        fprintf(stderr, "usage: %s DATA_DIR steady|jittery|zero-tiny|stalls|long-startup|wrap\n", argv[0]);
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        fprintf(stderr, "%s: cannot enter %s\n", argv[0], argv[1]);
        return 2;
    }
    clock_virtual = true;
    int status = demo_startup();
    if (status != 0)
        return status;
    if (strcmp(pattern->name, "wrap") == 0)
        last_ticks = clock_virtual_ticks = 0xFFFFFFFFu - 30000u;
    bool reached[SCENE_END_ROLL + 1] = {};
    int frames = 0;
    bool running = true;
    float smallest_delta = 1e30f;
    while (running && frames < FRAME_LIMIT) {
        clock_virtual_ticks += pattern->step(frames);
        running = main_loop_frame();
        reached[scene_at(demo_time)] = true;
        smallest_delta = frame_delta < smallest_delta ? frame_delta : smallest_delta;
        frames++;
    }
    demo_shutdown();
    printf("%s: %d frames, %d of 10 scene windows reached, ended at %.1f cs, smallest step %.1f cs\n",
           pattern->name, frames, count_scenes(reached), demo_time, smallest_delta);
    if (running || demo_time < DEMO_END_TIME || smallest_delta < 0.0f) {
        printf("%s: the timeline did not run to its end\n", pattern->name);
        return 1;
    }
    return 0;
}
