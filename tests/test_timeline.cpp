// The whole timeline over the real data, driven by the virtual clock. Each
// run happens in a child process, since the demo's state lives for one run.
#include "driver/demo.h"
#include "display/display.h"
#include "test_support.h"
#include "timeline_run.h"

#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

enum Interrupt { RUN_TO_END, PRESS_ESCAPE, RAISE_SIGTERM };

struct TimelineReport {
    int startup_status;
    int frames;
    float end_time;          // demo_time of the last frame
    float time_before_end;   // demo_time of the frame before it
    bool quit_early;         // the loop ended before the timeline did
    float first_gamma;       // before the first frame
    float last_gamma;        // at shutdown
    int flash_outside_pair;  // flash-time calls other than 0.8 and 1.0
    int grass_calls;         // calls in the grass window, all of them 0
    int grass_nonzero;
    int fade_calls;          // calls in the fade window
    int fade_above_one;
    bool fade_went_negative;
    float gamma_at_16500;    // the end roll's own 0.8, unflashed
};

static void summarize_gamma(TimelineReport *r)
{
    const std::vector<GammaCall> &calls = display_gamma_calls;
    r->first_gamma = calls.front().gamma;
    r->last_gamma = calls.back().gamma;
    for (size_t i = 1; i + 1 < calls.size(); i++) {
        float t = calls[i].demo_time, g = calls[i].gamma;
        if (t >= 14800.0f && t < 15000.0f) {
            r->grass_calls++;
            r->grass_nonzero += g != 0.0f;
        } else if (t >= 15000.0f && t < 16500.0f) {
            r->fade_calls++;
            r->fade_above_one += g > 1.0f;
            r->fade_went_negative |= g < 0.0f;
        } else if (t == 16500.0f) {
            r->gamma_at_16500 = g;
        } else if (g != 0.8f && g != 1.0f) {
            r->flash_outside_pair++;
        }
    }
}

// Escape or SIGTERM arrive just before frame 400.
static void interrupt_at(Interrupt interrupt, int frame)
{
    if (frame != 400)
        return;
    if (interrupt == PRESS_ESCAPE) {
        SDL_Event escape{};
        escape.type = SDL_KEYDOWN;
        escape.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&escape);
    }
    if (interrupt == RAISE_SIGTERM)
        raise(SIGTERM);
}

static TimelineReport run_timeline(bool jitter, Interrupt interrupt)
{
    TimelineReport r{};
    if (chdir(test_data_dir().c_str()) != 0)
        return r;
    display_record_clock = &demo_time;
    TimelinePlan plan;
    plan.step = [&](int frame) {
        interrupt_at(interrupt, frame);
        return jitter ? timeline_jittery_step(frame) : 50u;
    };
    TimelineRun run = timeline_run(plan);
    r.startup_status = run.startup_status;
    if (r.startup_status != 0)
        return r;
    r.frames = run.frames;
    r.end_time = run.end_time;
    r.time_before_end = run.time_before_end;
    r.quit_early = run.end_time < DEMO_END_TIME;
    summarize_gamma(&r);
    return r;
}

static TimelineReport run_in_child(bool jitter, Interrupt interrupt)
{
    TimelineReport failed{};
    failed.startup_status = -1;
    return test_in_child<TimelineReport>([&] { return run_timeline(jitter, interrupt); }, failed);
}

static void expect_gamma_table(const TimelineReport &r)
{
    EXPECT_FLOAT_EQ(r.first_gamma, 0.8f);
    EXPECT_FLOAT_EQ(r.last_gamma, 1.0f);
    EXPECT_EQ(r.flash_outside_pair, 0);
    EXPECT_EQ(r.grass_nonzero, 0);
    EXPECT_GT(r.fade_calls, 0);
    EXPECT_EQ(r.fade_above_one, 0);
    EXPECT_TRUE(r.fade_went_negative);
}

TEST(Timeline, SteadyFramesPlayToTheEndWithTheGammaOfEachStretch)
{
    TimelineReport r = run_in_child(false, RUN_TO_END);
    ASSERT_EQ(r.startup_status, 0);
    EXPECT_FALSE(r.quit_early);
    EXPECT_GE(r.end_time, 19200.0f);
    EXPECT_LT(r.time_before_end, 19200.0f);
    EXPECT_EQ(r.frames, 3840);
    expect_gamma_table(r);
    EXPECT_EQ(r.grass_calls, 1);  // 0.5 frames per step lands exactly on 13.0
    EXPECT_FLOAT_EQ(r.gamma_at_16500, 0.8f);
}

TEST(Timeline, JitteryFramesPlayToTheEnd)
{
    TimelineReport r = run_in_child(true, RUN_TO_END);
    ASSERT_EQ(r.startup_status, 0);
    EXPECT_FALSE(r.quit_early);
    EXPECT_GE(r.end_time, 19200.0f);
    EXPECT_LT(r.time_before_end, 19200.0f);
    expect_gamma_table(r);
}

TEST(Timeline, EscapeAndSigtermEndTheRunWithGammaRestored)
{
    for (Interrupt interrupt : {PRESS_ESCAPE, RAISE_SIGTERM}) {
        TimelineReport r = run_in_child(false, interrupt);
        ASSERT_EQ(r.startup_status, 0);
        EXPECT_TRUE(r.quit_early);
        EXPECT_LE(r.frames, 402);  // the frame that saw it still ran
        EXPECT_FLOAT_EQ(r.last_gamma, 1.0f);
    }
}
