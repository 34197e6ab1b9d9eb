// The credits roll: bars, portraits with their labels, the countdown, the
// title picture, and the timing of a steady run.
#include "scenes/credits_roll.h"
#include "scenes/scenes.h"
#include "assets/asset_handles.h"
#include "driver/demo.h"
#include "text/marker_font.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The state as the program starts, read before any test runs a frame.
const float start_hbar_x = hbar_x;
const float start_vbar_y = vbar_y;
const float start_portrait_x = portrait_x;
const float start_portrait_hold = portrait_hold;
const int start_phase = credits_phase;
const int start_index = credits_index;

// The scene keeps its position, phase and index in globals that outlive a test, so they go back to
// the program's starting values here. The demo clock is not among them: it runs on from one
// fixture test to the next.
void reset_credits(void)
{
    hbar_x = start_hbar_x;
    vbar_y = start_vbar_y;
    portrait_x = start_portrait_x;
    portrait_hold = start_portrait_hold;
    credits_phase = start_phase;
    credits_index = start_index;
}

const uint16_t VBAR = 0xF800;                                        // red
const uint16_t HBAR = 0x07E0;                                        // green
// One colour per credit, all different from each other, from the bars, title and ink, and from the
// 0 of a cleared screen, so one pixel tells what was drawn last at that spot.
const uint16_t PORTRAIT[CREDIT_COUNT] = {0x001F, 0x0410, 0x8010, 0x8400, 0x4208};
const uint16_t TITLE = 0xFFE0;                                       // yellow
const uint16_t INK = 0xFFFF;                                         // the labels

// A label font with a 2-pixel glyph for every code from 33 to 255.
MarkerFont *make_label_font(void)
{
    // There are 223 codes, each taking two glyph columns and one separator, plus one separator at
    // the start: 670 columns. Column 0 separates, columns 1 and 2 are code 33, column 3 separates
    // again.
    SDL_Surface *image = test_surface(1 + 3 * 223, 6, 16, 0);
    for (int x = 0; x < image->w; x++) {
        const bool glyph = x % 3 != 0;
        ((uint16_t *)image->pixels)[x] = glyph ? 0x2222 : 0x1111;
        // Row 0 holds the markers and the last row is left as created, so ink fills rows 1 to 4.
        // The pitch counts bytes, hence the byte pointer before the row offset.
        for (int y = 1; y < image->h - 1; y++)
            ((uint16_t *)((uint8_t *)image->pixels + y * image->pitch))[x] = glyph ? INK : 0;
    }
    return font_from_surface(image);
}

// Fills the globals the scene draws from with plain coloured surfaces, and frees and nulls them
// afterwards so that the next test starts without stale pointers.
class CreditsRollTest : public testing::Test {
protected:
    void SetUp() override
    {
        reset_credits();
        test_screen();
        bar_vertical = test_surface(120, 400, 16, VBAR);
        bar_horizontal = test_surface(640, 120, 16, HBAR);
        for (int i = 0; i < CREDIT_COUNT; i++)
            credit_portraits[i] = test_surface(475, 400, 16, PORTRAIT[i]);
        // The title has a transparent hole where the vertical bar would be.
        title_picture = test_surface(640, 400, 16, TITLE);
        // Columns 500 to 599 and rows 150 to 249. Pixels of the key colour 0 are skipped when the
        // picture is blitted, so whatever is already on the screen there stays visible.
        SDL_Rect hole = {500, 150, 100, 100};
        SDL_FillRect(title_picture, &hole, 0);
        SDL_SetColorKey(title_picture, SDL_SRCCOLORKEY, 0);
        label_font = make_label_font();
    }
    void TearDown() override
    {
        // A test may have freed and nulled some of these itself; SDL_FreeSurface accepts null,
        // while the font is checked first.
        SDL_FreeSurface(bar_vertical);
        SDL_FreeSurface(bar_horizontal);
        // Taken by reference, so that the null lands in the global array and not in a copy.
        for (SDL_Surface *&portrait : credit_portraits) {
            SDL_FreeSurface(portrait);
            portrait = nullptr;
        }
        SDL_FreeSurface(title_picture);
        bar_vertical = bar_horizontal = title_picture = nullptr;
        if (label_font)
            font_free(label_font);
        label_font = nullptr;
        font_set_current(nullptr);
        SDL_FreeSurface(screen);
        screen = nullptr;
    }
    // Runs one frame of delta centiseconds. The screen is cleared first, so a pixel reading 0 was
    // not painted in this frame, and delta and clock are set before the step runs.
    void frame(float delta)
    {
        SDL_FillRect(screen, nullptr, 0);
        frame_delta = delta;
        demo_time += delta;
        credits_roll_step();
    }
    uint32_t at(int x, int y) { return test_pixel(screen, x, y); }
};

// The first frame: the bars and the portrait come in from off screen, 2.4
// pixels per centisecond, and the first label is already there.
TEST_F(CreditsRollTest, StartsWithBarsAndPortraitOffScreen)
{
    const float hbar_before = hbar_x, vbar_before = vbar_y, portrait_before = portrait_x;
    frame(1.0f);
    EXPECT_NEAR(hbar_x - hbar_before, 2.4f, 1e-4f);
    EXPECT_NEAR(vbar_y - vbar_before, 2.4f, 1e-4f);
    EXPECT_NEAR(portrait_x - portrait_before, 2.4f, 1e-4f);
    EXPECT_EQ(at(550, 5), 0u) << "the vertical bar is still above the screen";
    EXPECT_EQ(at(550, 100), 0u) << "the horizontal bar is still left of the screen";
    for (int x : {0, 100, 474})
        EXPECT_NE(at(x, 200), PORTRAIT[0]) << "the portrait is still off screen at column " << x;
    EXPECT_EQ(at(28, 8), INK) << "the first label shows from the first frame";
}

TEST_F(CreditsRollTest, BarsAndPortraitComeToRestWithoutOvershoot)
{
    float last_hbar = hbar_x, last_vbar = vbar_y;
    // At 2.4 pixels per centisecond the first three deltas move 313.2 pixels, the fourth could
    // move 2400 and must be cut off at the rest positions, and the last checks that nothing moves
    // on from there. The 1000 must not count against the rest as well: it would use up the hold,
    // and the last frame would slide the portrait out.
    for (float delta : {30.0f, 100.0f, 0.5f, 1000.0f, 7.0f}) {
        frame(delta);
        EXPECT_GE(hbar_x, last_hbar);
        EXPECT_GE(vbar_y, last_vbar);
        EXPECT_LE(hbar_x, 10.0f);
        EXPECT_LE(vbar_y, 0.0f);
        last_hbar = hbar_x;
        last_vbar = vbar_y;
    }
    EXPECT_EQ(hbar_x, 10.0f);
    EXPECT_EQ(vbar_y, 0.0f);
    EXPECT_EQ(portrait_x, 0.0f) << "the slide-in stops at column 0 whatever the delta";
    EXPECT_EQ(credits_phase, 1);

    // The horizontal bar is 120 rows high and covers row 100 but not row 116, so its top edge
    // rests above the screen.
    EXPECT_EQ(at(600, 200), VBAR);
    EXPECT_EQ(at(600, 116), VBAR);
    EXPECT_EQ(at(600, 100), HBAR) << "the horizontal bar lies over the vertical one";
    EXPECT_EQ(at(480, 20), HBAR);
    EXPECT_EQ(at(612, 200), 0u);
    EXPECT_EQ(at(5, 20), 0u) << "the horizontal bar rests at column 10";
    EXPECT_EQ(at(5, 100), PORTRAIT[0]);
    EXPECT_EQ(at(474, 399), PORTRAIT[0]);
    EXPECT_EQ(at(475, 399), 0u);
    EXPECT_EQ(at(100, 49), HBAR) << "the portrait starts at row 50";
    EXPECT_EQ(at(28, 8), INK);
    EXPECT_EQ(at(28, 7), HBAR) << "the label starts at row 8";
}

TEST_F(CreditsRollTest, RestCountsDownThenTheSlideOutStartsOnTheNextFrame)
{
    credits_phase = 1;
    portrait_x = 0.0f;
    portrait_hold = 1.0f;
    frame(1.0f);
    // The comparison is exact, so the product is spelled out factor by factor; a shortened 1.4f
    // could round differently. The hold ends at -0.4, and being below zero lets the next frame
    // move the portrait.
    EXPECT_EQ(portrait_hold, 1.0f - 0.2f * 7 * 1.0f);
    EXPECT_EQ(portrait_x, 0.0f);
    frame(1.0f);
    EXPECT_EQ(portrait_x, 0.0f - 0.2f * 14 * 1.0f);
    // The countdown stops once the portrait is leaving.
    EXPECT_EQ(portrait_hold, 1.0f - 0.2f * 7 * 1.0f);
    // At column -2 the 475-pixel portrait ends at column 472; rounding down to -3 would already
    // leave that column empty.
    EXPECT_EQ(at(472, 100), PORTRAIT[0]) << "-2.8 is truncated to column -2";
    EXPECT_EQ(at(473, 100), 0u);

    // A long frame during the rest drives the countdown far below zero, yet
    // the portrait stays put until the next frame.
    portrait_x = 0.0f;
    portrait_hold = 150.0f;
    // Takes 700 off the hold of 150, leaving -550.
    frame(500.0f);
    EXPECT_LT(portrait_hold, 0.0f);
    EXPECT_EQ(portrait_x, 0.0f);
    frame(2.0f);
    EXPECT_EQ(portrait_x, 0.0f - 0.2f * 14 * 2.0f);
}

TEST_F(CreditsRollTest, NextCreditStartsFromWhereTheLastPortraitLeft)
{
    credits_phase = 1;
    portrait_hold = -1.0f;
    // This is 242 slide-out steps of 2.8 pixels; the next step, to -680.4, is the one that brings
    // in the second credit.
    portrait_x = -677.6f;
    frame(1.0f);
    const float passed = -677.6f - 0.2f * 14 * 1.0f;
    EXPECT_EQ(credits_index, 1);
    EXPECT_EQ(credits_phase, 0);
    EXPECT_EQ(portrait_hold, 150.0f);
    EXPECT_EQ(portrait_x, passed);
    EXPECT_NEAR(portrait_x, -680.4f, 0.001f);
    EXPECT_EQ(at(28, 8), INK) << "the next label already shows";
    EXPECT_EQ(at(200, 100), 0u) << "the next portrait is still off screen";

    frame(1.0f);
    // The slide-in adds 2.4 per centisecond to the position left over, with no jump to a fixed
    // start.
    EXPECT_EQ(portrait_x, passed + 0.2f * 12 * 1.0f);
    frame(1000.0f);
    EXPECT_EQ(at(200, 100), PORTRAIT[1]);
}

TEST_F(CreditsRollTest, FifthPortraitHasItsOwnRowAndTitlePictureShowsAlone)
{
    // Jumps straight to the fifth credit at rest. Its top row is 30, where the first portrait has
    // 50.
    credits_index = 4;
    credits_phase = 1;
    portrait_x = 0.0f;
    frame(1.0f);
    EXPECT_EQ(at(5, 30), PORTRAIT[4]);
    EXPECT_EQ(at(5, 29), 0u);

    credits_index = CREDITS_TITLE_INDEX;
    frame(1.0f);
    EXPECT_EQ(at(0, 0), TITLE);
    EXPECT_EQ(at(639, 399), TITLE);
    EXPECT_EQ(at(300, 8), TITLE);
    EXPECT_EQ(at(550, 200), 0u) << "no bar behind the title picture";
    EXPECT_EQ(at(520, 160), 0u);
}

TEST_F(CreditsRollTest, MissingImagesAndFontAreSkipped)
{
    SDL_FreeSurface(bar_vertical);
    SDL_FreeSurface(credit_portraits[0]);
    // Nulled after the free, so that the scene skips them and TearDown does not free them again.
    bar_vertical = credit_portraits[0] = nullptr;
    font_free(label_font);
    label_font = nullptr;
    // Long enough to bring the horizontal bar to rest, so its colour shows where the label's ink
    // would be.
    frame(1000.0f);
    EXPECT_EQ(at(600, 200), 0u);
    EXPECT_EQ(at(5, 100), 0u);
    EXPECT_EQ(at(28, 8), HBAR);
}

// A steady run at one centisecond per frame through the whole window, with
// no images loaded: nothing is drawn, and the events keep their times.
TEST(CreditsRollTiming, SteadyRunKeepsTheEventTimes)
{
    // Without the fixture, this test relies on the picture globals being null, as TearDown leaves
    // them.
    reset_credits();
    test_screen();
    label_font = nullptr;
    struct Event {
        const char *name;
        float expected;  // centiseconds
        std::function<bool()> happened;
        // 0 stands for not seen yet, which no real time can be as the run starts at 1501. An event
        // that never happens keeps 0 and fails the comparison.
        float seen;
    };
    // The times follow from the speeds. A hold of 150 at 1.4 per frame lasts 108 frames, from 1782
    // to 1890, and 243 steps of 2.8 then lead to 2133. Each of the four later credits takes 284
    // frames in, 108 at rest and 243 out, 635 together, and 2133 + 4 x 635 = 4673.
    Event events[] = {
        {"vertical bar at row 0", 1667, [] { return vbar_y == 0.0f; }, 0},
        {"horizontal bar at column 10", 1771, [] { return hbar_x == 10.0f; }, 0},
        {"first portrait rests", 1782, [] { return credits_index == 0 && credits_phase == 1; }, 0},
        {"first portrait slides out", 1890,
         [] { return credits_index == 0 && credits_phase == 1 && portrait_x < 0.0f; }, 0},
        {"second credit", 2133, [] { return credits_index == 1; }, 0},
        {"title picture", 4673, [] { return credits_index == CREDITS_TITLE_INDEX; }, 0},
    };
    float second_start = 0.0f;
    // The screen is not cleared between these frames, so something drawn early in the run would
    // still be there for the scan at the end.
    for (demo_time = 1501.0f, frame_delta = 1.0f; demo_time < 5000.0f; demo_time += 1.0f) {
        credits_roll_step();
        for (Event &e : events)
            if (e.seen == 0 && e.happened())
                e.seen = demo_time;
        // Keeps the position from the first frame of the second credit, before its slide-in has
        // moved it.
        if (credits_index == 1 && second_start == 0.0f)
            second_start = portrait_x;
    }
    for (const Event &e : events)
        EXPECT_NEAR(e.seen, e.expected, 2.0f) << e.name;
    EXPECT_NEAR(second_start, -680.4f, 0.01f);
    EXPECT_EQ(credits_index, CREDITS_TITLE_INDEX) << "never passes the title within the window";
    for (int y = 0; y < 400; y += 7)
        for (int x = 0; x < 640; x += 7)
            ASSERT_EQ(test_pixel(screen, x, y), 0u) << x << "," << y;
    SDL_FreeSurface(screen);
    screen = nullptr;
}

}  // namespace
