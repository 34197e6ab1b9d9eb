/*
 * Plays the demo once from start-up to shutdown, moving the virtual clock by the plan's step
 * before each frame.
 */
#include "timeline_run.h"
#include "driver/demo.h"
#include "driver/main_loop.h"

TimelineRun timeline_run(const TimelinePlan &plan)
{
    TimelineRun run{};
    clock_virtual = true;
    run.startup_status = demo_startup();
    if (run.startup_status != 0)
        return run;
    if (plan.after_startup)
        plan.after_startup();
    bool running = true;
    while (running && run.frames < plan.frame_limit) {
        clock_virtual_ticks += plan.step(run.frames);
        // Taken before the frame runs, so after the loop it still holds the time before the last
        // one.
        run.time_before_end = demo_time;
        running = main_loop_frame();
        if (plan.after_frame)
            plan.after_frame(run.frames);
        run.frames++;
    }
    run.end_time = demo_time;
    // Stopping at frame_limit leaves running true, so ended is false.
    run.ended = !running;
    demo_shutdown();
    return run;
}

uint32_t timeline_jittery_step(int frame)
{
    static const uint32_t steps[] = {16, 0, 3, 41, 17, 1, 250, 9, 0, 33};
    // Frame 13 gives steps[3], 41 ms; frame must not be negative.
    return steps[frame % 10];
}
