// The closing scenes: tunnel with mascots and grass, grass frames, fade
// picture and end roll, driven frame by frame on fixture surfaces that each
// carry a colour of their own, so every blit shows in the pixels.
#include <gtest/gtest.h>
#include "test_support.h"

#include "assets/asset_handles.h"
#include "driver/demo.h"
#include "display/display.h"
#include "scenes/end_roll.h"
#include "scenes/fade_picture.h"
#include "scenes/grass_frames.h"
#include "scenes/scenes.h"
#include "scenes/scroller.h"
#include "scenes/tunnel.h"
#include "scenes/wave_windows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// Raw 16-bit pixel values, one per asset; none is 0 (the keys) or 133.
const uint32_t TUNNEL_A = 0x1111, TUNNEL_B = 0x2222, DUCK = 0x3333, SQUIRREL = 0x4444;
const uint32_t GRASS = 0x5555, ROLL = 0x6666, FADE = 0x7777, FONT = 0x7E0F;
const uint32_t ROLL_END = 0x6A6A, MARKER = 0x0F0F, JUNK = 0xFFFF;

// Steps of 0x21 give the frames k = 0, 1, 2... different values, so an index that is off by one
// shows as a wrong pixel: frame 12 is 0x0800 + 12 * 0x21 = 0x098C.
static uint32_t grass_frame_colour(int k) { return 0x0800 + 0x21 * (uint32_t)k; }
static uint32_t finale_colour(int k) { return 0x9000 + 0x23 * (uint32_t)k; }

// Returns the surface it was given, so it can wrap the creating call. The key is a raw pixel
// value: pixels equal to it are left out of a blit.
static SDL_Surface *keyed(SDL_Surface *s, uint32_t key)
{
    SDL_SetColorKey(s, SDL_SRCCOLORKEY, key);
    return s;
}

// The scenes work on global surfaces and counters, so SetUp refills them before each test and
// TearDown empties them again. A test sets only the counters it cares about, runs a step through
// frame() and reads pixels, counters or the recorded gamma calls.
class LateScenes : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_screen();
        tunnel_frame_a = keyed(test_surface(640, 400, 16, TUNNEL_A), 0);
        tunnel_frame_b = keyed(test_surface(640, 400, 16, TUNNEL_B), 0);
        duck_mascot = keyed(test_surface(300, 250, 16, DUCK), 0);
        squirrel_mascot = keyed(test_surface(300, 250, 16, SQUIRREL), 0);
        // The sprite's key differs from the 0 used by the surfaces around it. Its solid fill is
        // not 133, so the whole 243 x 400 block is drawn.
        grass_sprite = keyed(test_surface(243, 400, 16, GRASS), 133);
        // Filled with its own key, the canvas starts out fully transparent; only what is stamped
        // on it later covers the tunnel.
        stamp_canvas = keyed(test_surface(640, 400, 16, 0), 0);
        fade_picture = test_surface(640, 400, 16, FADE);
        credits_roll = keyed(test_surface(640, 1000, 16, ROLL), 0);
        SDL_Rect roll_clear = {0, 0, 50, 1000};  // the animation shows through here
        SDL_FillRect(credits_roll, &roll_clear, 0);
        // The last row, 999, has its own colour, so a test can tell the roll's end from rows
        // further up. It starts at x = 50 to keep the left strip clear.
        SDL_Rect roll_end = {50, 999, 590, 1};
        SDL_FillRect(credits_roll, &roll_end, ROLL_END);
        grid_font_image = keyed(test_surface(512, 32, 16, FONT), 0);
        for (int k = 0; k < GRASS_FRAME_COUNT; k++)
            grass_frames[k] = test_surface(31, 17, 16, grass_frame_colour(k));
        // At 41 x 29 a finale frame fits inside the roll's 50 clear columns, so it can be read at
        // the top left corner even while the roll lies over it.
        for (int k = 0; k < FINALE_FRAME_COUNT; k++)
            finale_frames[k] = test_surface(41, 29, 16, finale_colour(k));

        // These counters are globals that outlive a test. Many expected values below start from
        // the numbers set here, such as 49.7 = 50 - 0.3 for the countdown, so changing one means
        // recomputing those.
        tunnel_timer = 0.0f;
        tunnel_sign = 1;
        mascot_countdown = 50.0f;
        mascot_timer = 0.0f;
        mascot_sign = 1;
        sway_phase = 0.0;
        grass_frame_counter = 0.0f;
        fade_gamma = 0.0f;
        credits_roll_y = 400.0f;
        sequence_frame = 1.0f;
        // The recorder reads the time through this pointer, so each entry in display_gamma_calls
        // carries the demo_time of its frame.
        display_record_clock = &demo_time;
        display_force_software_gamma = true;
        display_gamma_calls.clear();
    }

    void TearDown() override
    {
        // Addresses of the globals, not copies, so that the loop can also set them to null. That
        // matters when a test calls TearDown itself: the second call then frees null pointers,
        // which SDL ignores, instead of the same surfaces twice.
        SDL_Surface **singles[] = {&screen, &tunnel_frame_a, &tunnel_frame_b, &duck_mascot,
                                   &squirrel_mascot, &grass_sprite, &stamp_canvas, &fade_picture,
                                   &credits_roll, &grid_font_image};
        for (SDL_Surface **s : singles) {
            SDL_FreeSurface(*s);
            *s = nullptr;
        }
        for (SDL_Surface *&s : grass_frames) {
            SDL_FreeSurface(s);
            s = nullptr;
        }
        for (SDL_Surface *&s : finale_frames) {
            SDL_FreeSurface(s);
            s = nullptr;
        }
        display_record_clock = nullptr;
        display_force_software_gamma = false;
        display_gamma_calls.clear();
    }

    // One frame as the main loop runs it: the clock, a cleared screen, the step.
    static void frame(void (*step)(void), float time, float delta)
    {
        // Time and delta are set independently: a case may jump to any time without the counters
        // advancing by the distance. After the clear, a 0 pixel means that the step drew nothing
        // there.
        demo_time = time;
        frame_delta = delta;
        SDL_FillRect(screen, nullptr, 0);
        step();
    }

    static uint32_t at(int x, int y) { return test_pixel(screen, x, y); }
};

// ---- Tunnel, mascot window ----

struct MascotCase {
    const char *name;
    float time, delta;
    float countdown_before, timer_before;
    int sign_before;
    uint32_t mascot;  // 0: no mascot drawn
    float countdown_after;
};

// The countdown and the mascot timer both move by 0.3 per unit of delta, and the timer flips the
// sign on reaching 2.0. A delta of 6.7 adds 2.01, so the sign turns from 1 to -1 and the duck
// shows in that same frame, while the countdown goes from 50 to 47.99.
TEST_F(LateScenes, MascotChoiceAroundTheSwitch)
{
    const MascotCase cases[] = {
        {"duck at exactly 13000, countdown not started", 13000.0f, 1.0f, 50.0f, 0.0f, 1, DUCK, 50.0f},
        {"first frame after 13000 shows the squirrel", 13001.0f, 1.0f, 50.0f, 0.0f, 1, SQUIRREL, 49.7f},
        {"a delta of 6.7 flips to the duck at once", 13006.7f, 6.7f, 50.0f, 0.0f, 1, DUCK, 47.99f},
        {"sign -1 shows the duck", 13050.0f, 1.0f, 30.0f, 0.5f, -1, DUCK, 29.7f},
        {"countdown landing exactly on 0 leaves no mascot", 13100.0f, 5.0f, 1.5f, 0.0f, 1, 0, 0.0f},
        {"a countdown stopped on 0 stays without mascot", 13500.0f, 1.0f, 0.0f, 0.0f, 1, 0, 0.0f},
        {"below 0 the squirrel stays", 13500.0f, 1.0f, -0.5f, 1.0f, -1, SQUIRREL, -0.5f},
        {"up to 13000 the duck whatever the countdown", 12000.0f, 1.0f, 0.0f, 0.0f, 1, DUCK, 0.0f},
    };
    for (const MascotCase &c : cases) {
        SCOPED_TRACE(c.name);
        mascot_countdown = c.countdown_before;
        mascot_timer = c.timer_before;
        mascot_sign = c.sign_before;
        tunnel_timer = 0.0f;
        // After this frame's advance sin(sway_phase) is 0.51: the mascot at (185, 125).
        sway_phase = asin(0.51) - 0.02 * c.delta;
        frame(tunnel_mascot_step, c.time, c.delta);

        EXPECT_NEAR(mascot_countdown, c.countdown_after, 1e-4);
        // The loop does not reset tunnel_sign, and the 6.7 case flips it, so either tunnel frame
        // may be behind the mascot. The colour is taken from a corner the mascot does not reach.
        uint32_t tunnel = at(0, 0);
        EXPECT_TRUE(tunnel == TUNNEL_A || tunnel == TUNNEL_B);
        uint32_t mascot = c.mascot ? c.mascot : tunnel;
        // The mascot is 300 x 250, so from (185, 125) it ends at (484, 374). Two opposite corners
        // are checked, then one pixel beyond each of the four edges; with no mascot all six must
        // show the tunnel.
        EXPECT_EQ(at(185, 125), mascot);
        EXPECT_EQ(at(484, 374), mascot);
        EXPECT_EQ(at(184, 125), tunnel);
        EXPECT_EQ(at(185, 124), tunnel);
        EXPECT_EQ(at(485, 374), tunnel);
        EXPECT_EQ(at(484, 375), tunnel);
    }
}

// Before 13000 the timer stands still. At 13003 a delta of 3 adds 0.9, and once the countdown is
// below 0 both values stay frozen.
TEST_F(LateScenes, MascotTimerRunsOnlyWithTheCountdown)
{
    frame(tunnel_mascot_step, 12000.0f, 3.0f);
    EXPECT_EQ(mascot_timer, 0.0f);
    frame(tunnel_mascot_step, 13003.0f, 3.0f);
    EXPECT_FLOAT_EQ(mascot_timer, 0.9f);
    mascot_countdown = -0.1f;
    frame(tunnel_mascot_step, 13006.0f, 3.0f);
    EXPECT_FLOAT_EQ(mascot_timer, 0.9f);
    EXPECT_EQ(mascot_countdown, -0.1f);
}

// One frame of either window step, with the timer and sign it starts from and the tunnel picture
// and sign it should leave.
struct TunnelCase {
    const char *name;
    void (*step)(void);
    float time, delta, timer_before;
    int sign_before;
    uint32_t tunnel;
    int sign_after;
};

// Both steps use the same tunnel_timer and tunnel_sign, so the flicker carries on when the windows
// change. The timer gains 0.3 per unit of delta: 1.8 becomes 2.1 and flips, 1.0 becomes 1.3 and
// does not.
TEST_F(LateScenes, TunnelFlickerSharedByBothWindows)
{
    const TunnelCase cases[] = {
        {"first mascot frame shows frame b", tunnel_mascot_step, 11000.0f, 1.0f, 0.0f, 1, TUNNEL_B, 1},
        {"a first frame reaching 2.0 shows frame a", tunnel_mascot_step, 11000.0f, 6.7f, 0.0f, 1, TUNNEL_A, -1},
        {"grass window flips on from the mascot's timer", tunnel_grass_step, 14001.0f, 1.0f, 1.8f, -1, TUNNEL_B, 1},
        {"grass window keeps the sign below 2.0", tunnel_grass_step, 14001.0f, 1.0f, 1.0f, -1, TUNNEL_A, -1},
    };
    for (const TunnelCase &c : cases) {
        SCOPED_TRACE(c.name);
        tunnel_timer = c.timer_before;
        tunnel_sign = c.sign_before;
        frame(c.step, c.time, c.delta);
        // The right edge lies outside the mascot and the grass sprites, so it shows the bare
        // tunnel in both windows.
        EXPECT_EQ(at(639, 0), c.tunnel);
        EXPECT_EQ(at(639, 399), c.tunnel);
        EXPECT_EQ(tunnel_sign, c.sign_after);
        // A flip restarts the timer at exactly 0; the excess over 2.0, such as 0.01 after a delta
        // of 6.7, is dropped.
        if (c.sign_after != c.sign_before) {
            EXPECT_EQ(tunnel_timer, 0.0f);
        }
    }
}

TEST_F(LateScenes, SwayPhaseIsDoubleAndDropsToZeroAt360)
{
    sway_phase = 1.0;
    frame(tunnel_mascot_step, 12000.0f, 0.1f);
    // Compared exactly on purpose: the sum must be formed in double, since a phase rounded to
    // float would not match.
    EXPECT_EQ(sway_phase, 1.0 + 0.02 * (double)0.1f);

    // 359.995 + 0.02 passes 360 and the phase becomes 0, not the remainder 0.015. With sin(0) = 0
    // the mascot rests at (160, 100), its place without sway.
    sway_phase = 359.995;
    frame(tunnel_mascot_step, 12000.0f, 1.0f);
    EXPECT_EQ(sway_phase, 0.0);
    EXPECT_EQ(at(160, 100), DUCK);
    EXPECT_EQ(at(159, 100), TUNNEL_B);
    EXPECT_EQ(at(160, 99), TUNNEL_B);

    // The grass window advances the same phase by only 0.01 per unit of delta, which still passes
    // 360 from here. Without sway the sprite's top row is 60.
    sway_phase = 359.995;
    frame(tunnel_grass_step, 14100.0f, 1.0f);
    EXPECT_EQ(sway_phase, 0.0);
    EXPECT_EQ(at(0, 60), GRASS);
    EXPECT_EQ(at(0, 59), TUNNEL_B);
}

// ---- Tunnel, grass window ----

struct GrassCase {
    float time;
    bool left, right;
};

// Both limits are strict: at exactly 14000 there is no sprite, and at exactly 14200 only the left
// one.
TEST_F(LateScenes, GrassSpritesJoinAfter14000And14200)
{
    const GrassCase cases[] = {
        {14000.0f, false, false},
        {14200.0f, true, false},
        {14200.5f, true, true},
    };
    // A mark on the canvas shows that the canvas is blitted every frame.
    SDL_Rect mark = {600, 390, 3, 3};
    SDL_FillRect(stamp_canvas, &mark, MARKER);
    // Remembers the first number of this seed. Each case reseeds before its frame, so if the step
    // took even one number, the rand() after it would return a later one.
    srand(7);
    int first_draw = rand();
    for (const GrassCase &c : cases) {
        SCOPED_TRACE(c.time);
        tunnel_timer = 0.0f;
        tunnel_sign = 1;
        sway_phase = asin(0.51) - 0.01 * 1.0;  // the sprites' top row: 75
        srand(7);
        frame(tunnel_grass_step, c.time, 1.0f);

        EXPECT_EQ(rand(), first_draw) << "no stamps outside 14580 < t < 14800";
        // The mark covers 600 to 602 by 390 to 392. The pixel just past its corner is canvas in
        // the key colour, so the tunnel shows through.
        EXPECT_EQ(at(600, 390), MARKER);
        EXPECT_EQ(at(603, 393), TUNNEL_B);
        EXPECT_EQ(at(0, 74), TUNNEL_B);
        // The left sprite covers columns 0 to 242 and the right one 100 to 342. They overlap in
        // the same colour, so the right sprite is tested at column 342, where the left one cannot
        // reach.
        EXPECT_EQ(at(0, 75), c.left ? GRASS : TUNNEL_B);
        EXPECT_EQ(at(242, 399), c.left ? GRASS : TUNNEL_B);
        EXPECT_EQ(at(342, 75), c.right ? GRASS : TUNNEL_B);
        EXPECT_EQ(at(343, 75), TUNNEL_B);
        EXPECT_EQ(at(100, 74), TUNNEL_B);
    }
}

// The canvas a list of stamp places should leave: each place a w x h block.
static std::vector<uint32_t> stamped(const std::vector<SDL_Rect> &places, int w, int h)
{
    // Starts at 0, the canvas's empty value. The loops clip to the canvas as a blit would: a
    // stamp's y can reach 399 + 10 * 14 = 539, below the last row.
    std::vector<uint32_t> canvas(640 * 400, 0);
    for (const SDL_Rect &p : places)
        for (int y = std::max<int>(p.y, 0); y < std::min(p.y + h, 400); y++)
            for (int x = std::max<int>(p.x, 0); x < std::min(p.x + w, 640); x++)
                canvas[y * 640 + x] = GRASS;
    return canvas;
}

static int canvas_mismatches(const std::vector<uint32_t> &expected)
{
    // Counts over the whole canvas, so stray stamps are caught as well as absent ones, and a
    // failure prints one number instead of one line per pixel.
    int wrong = 0;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            wrong += test_pixel(stamp_canvas, x, y) != expected[y * 640 + x];
    return wrong;
}

TEST_F(LateScenes, FifteenStampsPerFrameStrictlyInside14580To14800)
{
    // A small odd-sized sprite keeps the stamps apart, so a stamp at a wrong
    // place, with x and y swapped or drawn from the wrong draws, shows.
    SDL_FreeSurface(grass_sprite);
    // The replacement goes into the global again, so TearDown frees it like the original.
    grass_sprite = keyed(test_surface(7, 5, 16, GRASS), 133);
    const unsigned seed = 1234;
    // Replays the draws the step should make: x first, then y, in separate statements so that
    // their order is fixed. Stamp i is shifted by 10 * i both ways. Two frames of 15 stamps take
    // 60 numbers, and next_draw is the 61st.
    srand(seed);
    std::vector<SDL_Rect> places;
    for (int f = 0; f < 2; f++)
        for (int i = 0; i < 15; i++) {
            int x = rand() % 400 + 10 * i;
            int y = rand() % 400 + 10 * i;
            places.push_back({(Sint16)x, (Sint16)y, 0, 0});
        }
    int next_draw = rand();

    // Back to the same seed, so the step draws the numbers behind the list. From here on the test
    // must not call rand() itself until the final check.
    srand(seed);
    frame(tunnel_grass_step, 14580.0f, 1.0f);
    EXPECT_EQ(canvas_mismatches(stamped({}, 7, 5)), 0) << "no stamps at exactly 14580";

    frame(tunnel_grass_step, 14581.0f, 1.0f);
    std::vector<SDL_Rect> first(places.begin(), places.begin() + 15);
    EXPECT_EQ(canvas_mismatches(stamped(first, 7, 5)), 0);
    // Stamp 0 has no shift, so its corner is at most (399, 399) and always on the screen.
    EXPECT_EQ(at(places[0].x, places[0].y), GRASS) << "the canvas is shown on the screen";

    // The canvas is not cleared between frames, so it must now hold both sets of stamps.
    frame(tunnel_grass_step, 14799.9f, 1.0f);
    EXPECT_EQ(canvas_mismatches(stamped(places, 7, 5)), 0) << "stamps pile up";

    frame(tunnel_grass_step, 14800.0f, 1.0f);
    EXPECT_EQ(rand(), next_draw) << "exactly two draws per stamp, 15 stamps per frame";
}

// ---- Grass frames ----

TEST_F(LateScenes, GrassFramesLandingExactlyOn13GoBlack)
{
    // A delta of 5 adds exactly 0.5, which a float holds without error, so step 26 lands on
    // exactly 13.0. The integer division k / 2 gives the frame: step 25 stands at 12.5 and shows
    // frame 12.
    for (int k = 1; k <= 27; k++) {
        SCOPED_TRACE(k);
        frame(grass_frames_step, 14800.0f + 5.0f * k, 5.0f);
        EXPECT_EQ(grass_frame_counter, 0.5f * k);
        if (k < 26) {
            EXPECT_EQ(at(0, 0), grass_frame_colour(k / 2));
            EXPECT_EQ(at(30, 16), grass_frame_colour(k / 2));
            EXPECT_EQ(at(31, 16), 0u);
            EXPECT_TRUE(display_gamma_calls.empty());
        } else {
            EXPECT_EQ(at(0, 0), 0u) << "no frame from 13.0 on";
            // The record is not cleared inside the loop, so a size of still 1 at step 27, where
            // the counter is 13.5, proves that no second call came.
            ASSERT_EQ(display_gamma_calls.size(), 1u) << "gamma only on landing";
            EXPECT_EQ(display_gamma_calls[0].gamma, 0.0f);
            EXPECT_EQ(display_gamma_calls[0].demo_time, 14930.0f);
        }
    }
}

struct GrassFrameCase {
    const char *name;
    float counter_before, delta;
    int shown;  // -1: none
};

// The counter gains a tenth of the delta before the frame is picked: 7.0 + 5.5 = 12.5 shows frame
// 12. From 12.95 it goes to 13.05 without equalling 13, so the screen is black but no gamma is
// set.
TEST_F(LateScenes, GrassFramesShowTheFrameTheCounterPointsAt)
{
    const GrassFrameCase cases[] = {
        {"first frame below a delta of 10", 0.0f, 9.9f, 0},
        {"a large delta skips frames", 7.0f, 55.0f, 12},
        {"stepping over 13 leaves the gamma alone", 12.95f, 1.0f, -1},
    };
    for (const GrassFrameCase &c : cases) {
        SCOPED_TRACE(c.name);
        grass_frame_counter = c.counter_before;
        frame(grass_frames_step, 14900.0f, c.delta);
        EXPECT_EQ(at(0, 0), c.shown < 0 ? 0u : grass_frame_colour(c.shown));
        EXPECT_TRUE(display_gamma_calls.empty());
    }
}

// ---- Fade picture ----

struct FadeCase {
    const char *name;
    float before, time, delta, after;
};

// The gamma climbs by 0.002 per unit of delta before 16000 and falls by 0.004 after it. So 0.9 +
// 0.2 is cut to 1.0, while 0.01 - 0.04 is left at -0.03.
TEST_F(LateScenes, FadeClimbsHoldsAndFallsPastZero)
{
    const FadeCase cases[] = {
        {"first frame of the window", 0.0f, 15000.0f, 2.0f, 0.004f},
        {"capped at 1.0", 0.9f, 15400.0f, 100.0f, 1.0f},
        {"no change at exactly 16000", 0.5f, 16000.0f, 10.0f, 0.5f},
        {"falls after 16000", 1.0f, 16100.0f, 10.0f, 0.96f},
        {"no lower bound", 0.01f, 16400.0f, 10.0f, -0.03f},
    };
    for (const FadeCase &c : cases) {
        SCOPED_TRACE(c.name);
        fade_gamma = c.before;
        display_gamma_calls.clear();
        frame(fade_picture_step, c.time, c.delta);
        EXPECT_FLOAT_EQ(fade_gamma, c.after);
        // One call is due in each frame, even at 16000 where the value does not change.
        ASSERT_EQ(display_gamma_calls.size(), 1u);
        EXPECT_EQ(display_gamma_calls[0].gamma, fade_gamma) << "passed on unchanged";
        // The picture's pixels keep their full colour even at a gamma near 0: the step does not
        // darken the screen surface itself.
        EXPECT_EQ(at(0, 0), FADE);
        EXPECT_EQ(at(639, 399), FADE);
    }
}

// ---- End roll ----

struct EndRollCase {
    const char *name;
    float sequence_before, roll_before, time, delta;
    int finale;   // frame shown, -1: none
    bool closing;
    float sequence_after, roll_after;
};

// Per unit of delta the sequence gains 0.4 and the roll moves up 0.6, and the frame is picked
// after the advance: 52.9 + 0.4 passes the end, so frame 0 shows at once. The two time limits
// apply separately, leaving neither finale nor closing line from 19100 up to and including 19150.
TEST_F(LateScenes, EndRollFrames)
{
    const EndRollCase cases[] = {
        {"first frame continues the sequence", 17.3f, 400.0f, 16500.0f, 1.0f, 17, false, 17.7f, 399.4f},
        {"the sequence wraps to 0 within the step", 52.9f, 300.2f, 17000.0f, 1.0f, 0, false, 0.0f, 299.6f},
        {"a roll partly above the screen", 10.0f, -899.8f, 18000.0f, 1.0f, 10, false, 10.4f, -900.4f},
        {"the roll is never clamped", 3.0f, -1000.0f, 19000.0f, 100.0f, 43, false, 43.0f, -1060.0f},
        {"last finale frame before 19100", 5.0f, -1200.0f, 19099.5f, 1.0f, 5, false, 5.4f, -1200.6f},
        {"no finale frame at exactly 19100", 5.0f, -1200.0f, 19100.0f, 1.0f, -1, false, 5.4f, -1200.6f},
        {"no closing line at exactly 19150", 5.0f, -1200.0f, 19150.0f, 1.0f, -1, false, 5.4f, -1200.6f},
        {"closing line after 19150", 5.0f, -1200.0f, 19150.5f, 1.0f, -1, true, 5.4f, -1200.6f},
    };
    for (const EndRollCase &c : cases) {
        SCOPED_TRACE(c.name);
        sequence_frame = c.sequence_before;
        credits_roll_y = c.roll_before;
        display_gamma_calls.clear();
        // Set by hand instead of through frame(), whose clear would hide a step that leaves old
        // pixels standing.
        demo_time = c.time;
        frame_delta = c.delta;
        SDL_FillRect(screen, nullptr, JUNK);  // the step clears the screen itself
        end_roll_step();

        EXPECT_FLOAT_EQ(sequence_frame, c.sequence_after);
        EXPECT_FLOAT_EQ(credits_roll_y, c.roll_after);
        ASSERT_EQ(display_gamma_calls.size(), 1u);
        EXPECT_EQ(display_gamma_calls[0].gamma, 0.8f);
        EXPECT_EQ(at(0, 0), c.finale < 0 ? 0u : finale_colour(c.finale));
        EXPECT_EQ(at(40, 28), c.finale < 0 ? 0u : finale_colour(c.finale));
        // Just right of the finale frame but still in the roll's clear strip, so it is black in
        // all cases.
        EXPECT_EQ(at(41, 0), 0u);
        // The roll's rows go toward zero: its top at 299.6 lies on row 299,
        // at -900.4 on row -900, which puts its last row on screen row 99.
        int top = (int)c.roll_after, bottom = top + 999;
        // The bounds keep both probes on the screen: top - 1 needs top to be at least 1, and
        // bottom + 1 below needs bottom to be under 399.
        if (top >= 1 && top < 400) {
            EXPECT_EQ(at(639, top), ROLL);
            EXPECT_EQ(at(639, top - 1), 0u);
        }
        if (bottom >= 0 && bottom < 399) {
            EXPECT_EQ(at(639, bottom), ROLL_END);
            EXPECT_EQ(at(639, bottom + 1), 0u);
        }
        if (top >= 400 || bottom < 0) {
            EXPECT_EQ(at(639, 0), 0u);
            EXPECT_EQ(at(639, 399), 0u);
        }
        // The line fills 224 to 415 by 196 to 211, centred across the 640 columns. These probes
        // need the roll away from rows 196 to 212, as it is in all the cases above; a new case
        // must keep to that.
        uint32_t line = c.closing ? FONT : 0u;
        EXPECT_EQ(at(224, 196), line);
        EXPECT_EQ(at(415, 211), line);
        EXPECT_EQ(at(223, 196), 0u);
        EXPECT_EQ(at(416, 196), 0u);
        EXPECT_EQ(at(224, 212), 0u);
    }
}

// Both scenes advance the one sequence_frame: 1 + 0.4 * 22.5 = 10 after the two wave frames, then
// 10.4 in the end roll, which shows frame 10.
TEST_F(LateScenes, EndRollResumesWhereTheWaveWindowsStopped)
{
    sequence_frame = 1.0f;
    frame(wave_windows_step, 5000.0f, 10.0f);
    frame(wave_windows_step, 5010.0f, 12.5f);
    ASSERT_FLOAT_EQ(sequence_frame, 10.0f);
    frame(end_roll_step, 16500.0f, 1.0f);
    EXPECT_FLOAT_EQ(sequence_frame, 10.4f);
    EXPECT_EQ(at(0, 0), finale_colour(10));
}

// ---- Missing pictures ----

TEST_F(LateScenes, MissingSurfacesAreSkippedWhileTheStateMovesOn)
{
    // Drops all the surfaces but leaves the counters as SetUp set them. It also removes the screen
    // and the recorder's clock, so those two are put back before a step runs.
    TearDown();
    test_screen();
    display_record_clock = &demo_time;
    frame(tunnel_mascot_step, 13001.0f, 1.0f);
    // 14600 is inside the stamping window, so this step runs with neither a sprite to stamp nor a
    // canvas to stamp on.
    frame(tunnel_grass_step, 14600.0f, 1.0f);
    frame(grass_frames_step, 14810.0f, 5.0f);
    frame(fade_picture_step, 15000.0f, 2.0f);
    frame(end_roll_step, 19160.0f, 1.0f);
    EXPECT_FLOAT_EQ(mascot_countdown, 49.7f);
    // Two tunnel steps of 0.3 each.
    EXPECT_FLOAT_EQ(tunnel_timer, 0.6f);
    EXPECT_FLOAT_EQ(grass_frame_counter, 0.5f);
    EXPECT_FLOAT_EQ(fade_gamma, 0.004f);
    EXPECT_FLOAT_EQ(credits_roll_y, 399.4f);
    // One call from the fade and one from the end roll; the grass counter stands at 0.5 and has
    // not landed on 13.
    EXPECT_EQ(display_gamma_calls.size(), 2u);
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(224, 196), 0u);
}
