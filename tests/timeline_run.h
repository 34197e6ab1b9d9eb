// The whole demo on the virtual clock, as the tests and the sanitizer runner
// play it: start-up in the current directory, frames until the loop ends,
// shutdown. The demo's state lives for one run, so run it once per process.
#pragma once
#include <cstdint>
#include <functional>

struct TimelineRun {
    int startup_status;      // 0 when the demo started and the frames ran
    int frames;
    float end_time;          // centiseconds: demo_time of the last frame
    float time_before_end;   // centiseconds: demo_time of the frame before it
    bool ended;              // the loop ended by itself (not at frame_limit)
};

struct TimelinePlan {
    // Milliseconds the tick counter moves before frame `frame` (from 0).
    std::function<uint32_t(int frame)> step = [](int) { return 50u; };
    // Runs after each frame (optional).
    std::function<void(int frame)> after_frame;
    // Runs between start-up and the first frame (optional).
    std::function<void()> after_startup;
    int frame_limit = 400000;   // far beyond any timeline: a guard against a clock that stalls
};

// After a failed start-up no frame runs and there is no shutdown: the exit
// handlers do what is left, as in the demo.
TimelineRun timeline_run(const TimelinePlan &plan);

// Uneven steps with repeated readings (milliseconds): 16 0 3 41 17 1 250 9 0
// 33, over and over.
uint32_t timeline_jittery_step(int frame);
