// The scene schedule, the demo clock and the software gamma curve.
#include "driver/demo.h"
#include "display/display.h"
#include "display/gamma_avx512.h"
#include "driver/main_loop.h"
#include "driver/schedule.h"
#include "test_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// nextafterf gives the closest float beside a bound, so the rows pin which side owns it: 500 is
// still no scene, 1500 still the logo, but 5000 is already the wave windows. Times before the
// start and after 19200 must give SCENE_NONE, too.
TEST(Schedule, WindowBoundsAreTestedExactlyAsWritten)
{
    struct Case {
        float t;
        Scene scene;
    } cases[] = {
        {0.0f, SCENE_NONE},
        {500.0f, SCENE_NONE},
        {nextafterf(500.0f, 1e9f), SCENE_OPENING_LOGO},
        {1500.0f, SCENE_OPENING_LOGO},
        {nextafterf(1500.0f, 1e9f), SCENE_CREDITS_ROLL},
        {nextafterf(5000.0f, 0.0f), SCENE_CREDITS_ROLL},
        {5000.0f, SCENE_WAVE_WINDOWS},
        {6000.0f, SCENE_STARFIELD},
        {7900.0f, SCENE_SCROLLER},
        {11000.0f, SCENE_TUNNEL_MASCOT},
        {14000.0f, SCENE_TUNNEL_GRASS},
        {14800.0f, SCENE_GRASS_FRAMES},
        {15000.0f, SCENE_FADE_PICTURE},
        {16500.0f, SCENE_END_ROLL},
        {nextafterf(19200.0f, 0.0f), SCENE_END_ROLL},
        {19200.0f, SCENE_NONE},
        {-5.0f, SCENE_NONE},
        {1e9f, SCENE_NONE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scene_at(c.t), c.scene) << "at t = " << c.t;
}

// The flash pauses over the grass frames and the fade picture, and on the
// end roll's first instant as well.
TEST(Schedule, BeatFlashPausesFrom14800To16500BothIncluded)
{
    // The floats just outside the pause must run, so both ends are closed. scene_at already gives
    // the end roll at 16500, so flash and scene do not switch together there.
    struct Case {
        float t;
        bool runs;
    } cases[] = {
        {0.0f, true},
        {nextafterf(14800.0f, 0.0f), true},
        {14800.0f, false},
        {15000.0f, false},
        {16500.0f, false},
        {nextafterf(16500.0f, 1e9f), true},
        {19200.0f, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(beat_flash_runs(c.t), c.runs) << "at t = " << c.t;
}

// Ticks are milliseconds and a tenth of the difference is the delta. From 0xFFFFFFF0 to 0x10 the
// unsigned difference is 0x20, 32 ms or 3.2. From 2000 to 1990 it wraps to 0xFFFFFFF6, which read
// as signed is -10, so the clock steps back by 1.0.
TEST(Clock, DeltaIsTheWrappingTickDifferenceInCentiseconds)
{
    struct Case {
        uint32_t last, now;
        float delta;
    } cases[] = {
        {0, 7000, 700.0f},                 // a 7-second start-up: one big first frame
        {1000, 1016, 1.6f},
        {1234, 1234, 0.0f},                // equal readings
        {0xFFFFFFF0u, 0x10u, 3.2f},        // the tick counter wraps
        {2000, 1990, -1.0f},               // read as signed
    };
    for (const Case &c : cases) {
        // The clock keeps its state in globals, so each row sets both, or the previous row's time
        // would leak into this one.
        last_ticks = c.last;
        demo_time = 100.0f;
        clock_advance(c.now);
        EXPECT_FLOAT_EQ(frame_delta, c.delta);
        EXPECT_FLOAT_EQ(demo_time, 100.0f + c.delta);
        EXPECT_EQ(last_ticks, c.now);
    }
}

// The comparison is exact, not within a tolerance: over 1000 steps of 7 ms, adding in double or
// rounding at another point can end on a different float.
TEST(Clock, DeltaIsRoundedToSinglePrecisionBeforeTheSum)
{
    last_ticks = 0;
    demo_time = 0.0f;
    for (uint32_t t = 7; t <= 7 * 1000; t += 7)
        clock_advance(t);
    float expected = 0.0f;
    for (int i = 0; i < 1000; i++)
        expected = expected + (float)(7 * 0.1);
    EXPECT_EQ(demo_time, expected);
}

// SDL12COMPAT_SYNC_TO_VBLANK as sdl12-compat sees it once the video mode is
// set, with the user's own setting (nullptr: none) in place at start.
struct VsyncReport {
    int startup_status;
    // The text is copied into the report because a getenv pointer from the child process would
    // mean nothing in the parent.
    char value[8];
};

// Must run in a child, since it changes the working directory and the environment. If chdir fails
// the status stays -1, which the test's ASSERT catches.
static VsyncReport vsync_after_startup(const char *user_setting)
{
    VsyncReport r{-1, ""};
    if (chdir(test_data_dir().c_str()) != 0)
        return r;
    if (user_setting)
        setenv("SDL12COMPAT_SYNC_TO_VBLANK", user_setting, 1);
    else
        unsetenv("SDL12COMPAT_SYNC_TO_VBLANK");
    r.startup_status = demo_startup();
    const char *value = getenv("SDL12COMPAT_SYNC_TO_VBLANK");
    snprintf(r.value, sizeof r.value, "%s", value ? value : "unset");
    return r;
}

TEST(Startup, PresentsInStepWithTheDisplayUnlessTheUserTurnedItOff)
{
    struct Case {
        const char *user, *seen;
    } cases[] = {{nullptr, "1"}, {"0", "0"}, {"1", "1"}};
    for (const Case &c : cases) {
        VsyncReport r = test_in_child<VsyncReport>([&] { return vsync_after_startup(c.user); }, {-1, ""});
        ASSERT_EQ(r.startup_status, 0);
        EXPECT_STREQ(r.value, c.seen) << "with the user's " << (c.user ? c.user : "nothing");
    }
}

// The video mode start-up sets, with KIVUREL_WINDOW and the user's own
// SDL12COMPAT_WINDOW_SCALING (nullptr: unset) in place at start.
struct ModeReport {
    int startup_status;
    int w, h, bpp;
    bool fullscreen;
    char scaling[8];   // SDL12COMPAT_WINDOW_SCALING after start-up
};

static ModeReport mode_after_startup(const char *window, const char *user_scaling)
{
    ModeReport r{-1, 0, 0, 0, false, ""};
    if (chdir(test_data_dir().c_str()) != 0)
        return r;
    window ? setenv("KIVUREL_WINDOW", window, 1) : unsetenv("KIVUREL_WINDOW");
    user_scaling ? setenv("SDL12COMPAT_WINDOW_SCALING", user_scaling, 1) : unsetenv("SDL12COMPAT_WINDOW_SCALING");
    r.startup_status = demo_startup();
    // Without a surface the sizes stay 0, and the report can still be returned.
    if (screen) {
        r.w = screen->w;
        r.h = screen->h;
        r.bpp = screen->format->BitsPerPixel;
        r.fullscreen = (screen->flags & SDL_FULLSCREEN) != 0;
    }
    const char *scaling = getenv("SDL12COMPAT_WINDOW_SCALING");
    snprintf(r.scaling, sizeof r.scaling, "%s", scaling ? scaling : "unset");
    return r;
}

// Full screen as always unless KIVUREL_WINDOW asks for a window; the window,
// at the start or switched to from full screen, is scaled by what fits the
// dummy driver's 1024x768 desktop (1), or by the user's own factor.
TEST(Startup, FullScreenUnlessAWindowIsAskedFor)
{
    // An empty KIVUREL_WINDOW and "0" count as not asking; "1" and "yes" ask for a window. The
    // 1024x768 desktop holds 640x400 once, as 1024 / 640 is 1.6 and 768 / 400 is 1.92. The user's
    // "1.5" must come through as the same text.
    struct Case {
        const char *window, *user_scaling;
        bool fullscreen;
        const char *scaling;
    } cases[] = {
        {nullptr, nullptr, true, "1"},  {"", nullptr, true, "1"},     {"0", nullptr, true, "1"},
        {nullptr, "3", true, "3"},      {"1", nullptr, false, "1"},   {"yes", nullptr, false, "1"},
        {"1", "1.5", false, "1.5"},
    };
    for (const Case &c : cases) {
        ModeReport r = test_in_child<ModeReport>([&] { return mode_after_startup(c.window, c.user_scaling); },
                                                 {-1, 0, 0, 0, false, ""});
        std::string what = std::string("KIVUREL_WINDOW=") + (c.window ? c.window : "(unset)");
        ASSERT_EQ(r.startup_status, 0) << what;
        EXPECT_EQ(r.w, 640) << what;
        EXPECT_EQ(r.h, 400) << what;
        EXPECT_EQ(r.bpp, 16) << what;
        EXPECT_EQ(r.fullscreen, c.fullscreen) << what;
        EXPECT_STREQ(r.scaling, c.scaling) << what;
    }
}

// The tighter side decides: 1920x1080 allows 3 across but 2 down, giving 2. One pixel short of
// 1280 drops the scale to 1, and 800x300, where not even one copy fits in height, is still raised
// to 1.
TEST(Display, WindowScaleIsTheLargestWholeFactorThatFitsAtLeastOne)
{
    struct Case {
        int w, h, scale;
    } cases[] = {
        {1280, 800, 2}, {1920, 1080, 2}, {2560, 1440, 3}, {3840, 2160, 5}, {1279, 800, 1},
        {1920, 1200, 3}, {640, 400, 1},  {800, 300, 1},   {320, 200, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(display_window_scale(c.w, c.h, 640, 400), c.scale) << c.w << "x" << c.h;
}

static uint32_t gamma_of(float gamma, uint8_t r, uint8_t g, uint8_t b)
{
    SDL_Surface *s = test_surface(3, 1, 16, 0);
    Uint32 value = SDL_MapRGB(s->format, r, g, b);
    // All three pixels are filled and the middle one is read back as a raw 16-bit value, to be
    // compared with SDL_MapRGB results or split by channels().
    SDL_FillRect(s, nullptr, value);
    display_apply_gamma(s, gamma);
    uint32_t out = test_pixel(s, 1, 0);
    SDL_FreeSurface(s);
    return out;
}

// Reads the pixel as 5-6-5 with red on top, so the results are steps out of 31, 63 and 31, not 0
// to 255.
static void channels(uint32_t pixel, int *r, int *g, int *b)
{
    *r = (pixel >> 11) & 31;
    *g = (pixel >> 5) & 63;
    *b = pixel & 31;
}

TEST(SoftwareGamma, FollowsTheRampCurve)
{
    SDL_Surface *probe = test_surface(1, 1, 16, 0);
    uint32_t white = SDL_MapRGB(probe->format, 255, 255, 255);
    // These levels are exact 5-6-5 steps, red 16 and green 32, widened by repeating their top
    // bits: 16 << 3 | 16 >> 2 is 132 and 32 << 2 | 32 >> 4 is 130.
    uint32_t mid = SDL_MapRGB(probe->format, 132, 130, 132);
    SDL_FreeSurface(probe);

    EXPECT_EQ(gamma_of(1.0f, 132, 130, 132), mid);      // identity
    EXPECT_EQ(gamma_of(0.0f, 255, 255, 255), 0u);       // 0 shows black
    EXPECT_EQ(gamma_of(-1.0f, 255, 255, 255), 0u);      // and so does below 0
    EXPECT_EQ(gamma_of(0.8f, 0, 0, 0), 0u);             // black stays black
    EXPECT_EQ(gamma_of(0.8f, 255, 255, 255), white);    // white stays white

    // (in/256)^(1/gamma): 132/256 at gamma 0.5 gives 0.266 of full scale,
    // which is 8 of 31 red steps and 17 of 63 green steps.
    int r, g, b;
    channels(gamma_of(0.5f, 132, 130, 132), &r, &g, &b);
    EXPECT_NEAR(r, 31 * pow(132 / 256.0, 2.0), 1.0);
    EXPECT_NEAR(g, 63 * pow(130 / 256.0, 2.0), 1.0);
    // Red and blue start at the same level and both have 31 steps, so the curve must leave them
    // equal.
    EXPECT_EQ(r, b);

    // The beat flash's dim level darkens mid-tones a little.
    channels(gamma_of(0.8f, 132, 130, 132), &r, &g, &b);
    // The input is red step 16. (132/256)^(1/0.8) is about 0.437, or 13.5 of 31 steps, so 12 to 15
    // leaves room for rounding.
    EXPECT_LT(r, 16);
    EXPECT_GE(r, 12);
}

// Every 16-bit value once, row after row, in rows that end part-way
// through a 32-pixel block.
static SDL_Surface *every_pixel_value(Uint32 rmask, Uint32 gmask, Uint32 bmask)
{
    // 331 * 200 is 66200 pixels, enough for all 65536 values; the last 664 wrap round to 0 and up.
    // Each row is ten blocks of 32 and a tail of 11.
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 331, 200, 16, rmask, gmask, bmask, 0);
    // Rows are found through pitch, in bytes, because SDL may pad the 662 bytes of a row.
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            ((uint16_t *)((uint8_t *)s->pixels + y * s->pitch))[x] = (uint16_t)(y * s->w + x);
    return s;
}

// Compares pixel by pixel so that row padding does not count. Both surfaces must have the same
// size, as b is read with a's bounds.
static int pixels_differing(SDL_Surface *a, SDL_Surface *b)
{
    int differing = 0;
    for (int y = 0; y < a->h; y++)
        for (int x = 0; x < a->w; x++)
            differing += test_pixel(a, x, y) != test_pixel(b, x, y);
    return differing;
}

TEST(SoftwareGamma, TheVectorPassGivesThePixelsOfTheLookupTable)
{
    // The last two layouts leave high bits outside every mask. every_pixel_value sets those bits
    // as well, so both passes must also agree on them.
    struct Layout {
        Uint32 r, g, b;
    } layouts[] = {{0xf800, 0x07e0, 0x001f}, {0x001f, 0x07e0, 0xf800}, {0x7c00, 0x03e0, 0x001f}, {0x0f00, 0x00f0, 0x000f}};
    const float gammas[] = {-1.0f, 0.0f, 0.3f, 0.8f, 1.7f, 2.5f};
    SDL_Surface *probe = test_surface(1, 1, 16, 0);
    bool usable = gamma_avx512_usable(probe->format);
    SDL_FreeSurface(probe);
    if (!usable)
        GTEST_SKIP() << "this CPU has no vector gamma pass";
    for (const Layout &l : layouts)
        for (float gamma : gammas) {
            SDL_Surface *vector = every_pixel_value(l.r, l.g, l.b);
            SDL_Surface *table = every_pixel_value(l.r, l.g, l.b);
            display_apply_gamma(vector, gamma);
            // The switch is global, so it has to be on again before the next round; otherwise both
            // surfaces would go through the table and the comparison would prove nothing.
            display_gamma_vectors = false;
            display_apply_gamma(table, gamma);
            display_gamma_vectors = true;
            EXPECT_EQ(pixels_differing(vector, table), 0) << "masks " << l.r << " " << l.g << " " << l.b
                                                          << ", gamma " << gamma;
            SDL_FreeSurface(vector);
            SDL_FreeSurface(table);
        }
}

TEST(SoftwareGamma, RecordsAndFallsBackWhereTheDisplayHasNoRamp)
{
    // Recording reads the time through display_record_clock, so demo_time is set before the call.
    // The list is cleared first because earlier tests may have left entries, and its size is
    // asserted before element 0 is read. The clock pointer and the forcing flag are put back for
    // later tests.
    display_force_software_gamma = true;
    display_record_clock = &demo_time;
    display_gamma_calls.clear();
    demo_time = 42.0f;
    display_set_gamma(0.8f);
    EXPECT_TRUE(display_software_gamma);
    EXPECT_FLOAT_EQ(display_gamma, 0.8f);
    ASSERT_EQ(display_gamma_calls.size(), 1u);
    EXPECT_FLOAT_EQ(display_gamma_calls[0].demo_time, 42.0f);
    EXPECT_FLOAT_EQ(display_gamma_calls[0].gamma, 0.8f);
    display_record_clock = nullptr;
    display_force_software_gamma = false;
}
