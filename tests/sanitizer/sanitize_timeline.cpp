// Runs the whole timeline once on the virtual clock with one pattern of tick
// steps, over the data directory given, and reports what it ran. Built with
// the sanitizers by check_sanitizers.sh and check_thread_sanitizer.sh; any
// finding of theirs ends the run with a report on standard error.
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
#include "timeline_run.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

enum Pattern { STEADY, JITTERY, ZERO_TINY, STALLS, LONG_STARTUP, WRAP, PATTERN_COUNT };
static const char *const PATTERN_NAMES[PATTERN_COUNT] = {
    "steady", "jittery", "zero-tiny", "stalls", "long-startup", "wrap",
};

// A small LCG of our own, so every run stalls at the same frames.
static uint32_t stall_random = 12345;

// Milliseconds to the tick reading of frame `frame`.
static uint32_t pattern_step(Pattern pattern, int frame)
{
    switch (pattern) {
    case JITTERY:
        return timeline_jittery_step(frame);
    case ZERO_TINY:
        if (demo_time >= 5990.0f && demo_time < 6500.0f)
            return frame % 2 ? 1 : 0;
        return 40;
    case STALLS:
        if (frame == 0 || frame % 150 != 0)
            return 20;
        stall_random = stall_random * 1103515245u + 12345u;
        return 2000 + (stall_random >> 8) % 38001;
    case LONG_STARTUP:
        return frame == 0 ? 600000 : 50;
    default:
        return 50;
    }
}

static int find_pattern(const char *name)
{
    for (int p = 0; p < PATTERN_COUNT; p++)
        if (strcmp(PATTERN_NAMES[p], name) == 0)
            return p;
    return -1;
}

int main(int argc, char **argv)
{
    int found = argc == 3 ? find_pattern(argv[2]) : -1;
    if (found < 0) {
        fprintf(stderr, "usage: %s DATA_DIR steady|jittery|zero-tiny|stalls|long-startup|wrap\n", argv[0]);
        return 2;
    }
    const Pattern pattern = (Pattern)found;
    if (chdir(argv[1]) != 0) {
        fprintf(stderr, "%s: cannot enter %s\n", argv[0], argv[1]);
        return 2;
    }
    bool reached[SCENE_WINDOW_COUNT] = {};
    float smallest_delta = 1e30f;
    TimelinePlan plan;
    plan.step = [&](int frame) { return pattern_step(pattern, frame); };
    plan.after_startup = [&] {
        if (pattern == WRAP)
            last_ticks = clock_virtual_ticks = 0xFFFFFFFFu - 30000u;
    };
    plan.after_frame = [&](int) {
        int window = scene_window_index(demo_time);
        if (window >= 0)
            reached[window] = true;
        smallest_delta = frame_delta < smallest_delta ? frame_delta : smallest_delta;
    };
    TimelineRun run = timeline_run(plan);
    if (run.startup_status != 0)
        return run.startup_status;
    int windows = 0;
    for (bool r : reached)
        windows += r;
    printf("%s: %d frames, %d of %d scene windows reached, ended at %.1f cs, smallest step %.1f cs\n",
           PATTERN_NAMES[pattern], run.frames, windows, SCENE_WINDOW_COUNT, run.end_time, smallest_delta);
    if (!run.ended || run.end_time < DEMO_END_TIME || smallest_delta < 0.0f) {
        printf("%s: the timeline did not run to its end\n", PATTERN_NAMES[pattern]);
        return 1;
    }
    return 0;
}
