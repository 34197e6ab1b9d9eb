// The opening logo, the wave windows, the starfield and the scroller, driven
// frame by frame on fixture surfaces that each carry a colour of their own,
// so every blit shows in the pixels.
#include <gtest/gtest.h>
#include "test_support.h"

#include "assets/asset_handles.h"
#include "driver/demo.h"
#include "scenes/opening_logo.h"
#include "scenes/scenes.h"
#include "scenes/scroller.h"
#include "scenes/starfield.h"
#include "scenes/wave_windows.h"
#include "text/grid_font.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Raw 16-bit pixel values, one per asset; none is 0 (the keys).
const uint32_t LOGO_BODY = 0x1111, LOGO_TOP = 0x2222, WAVE_BACKDROP = 0x0010;
const uint32_t STAR_BACKDROP = 0x3333, SCROLL_LOGO = 0x4444;

static uint32_t wave_frame_colour(int n) { return 0xF800 + 0x21 * (uint32_t)n; }

// Canvas columns lit in every wave frame; all others are black (the key).
const int LIT_COLUMNS[] = {220, 330, 359, 419};

static SDL_Surface *wave_frame_fixture(int n)
{
    SDL_Surface *frame = test_surface(420, 300, 16, 0);
    for (int column : LIT_COLUMNS) {
        SDL_Rect stripe = {(Sint16)column, 0, 1, 300};
        SDL_FillRect(frame, &stripe, wave_frame_colour(n));
    }
    return frame;
}

static uint32_t glyph_colour(char c)
{
    int column = 0, row = 0;
    EXPECT_TRUE(grid_cell((unsigned char)c, &column, &row)) << "character " << c;
    return test_grid_cell_colour(column, row);
}

// Every star but the ones a test places sits at (320, 50) and stays there.
static void park_stars(void)
{
    for (Star &s : stars)
        s = Star{0.0f, 100000.0f, 1000.0f};
}

// Frees a fixture and empties its handle.
static void drop(SDL_Surface *&handle)
{
    SDL_FreeSurface(handle);
    handle = nullptr;
}

// A fresh black screen in place of the last one.
static void fresh_screen(void)
{
    drop(screen);
    test_screen();
}

static void run_frame(void (*step)(void), float time, float delta)
{
    demo_time = time;
    frame_delta = delta;
    step();
}

class EarlyScenes : public ::testing::Test {
protected:
    void SetUp() override
    {
        fresh_screen();
        opening_logo = test_surface(640, 240, 16, LOGO_BODY);
        SDL_Rect top_row = {0, 0, 640, 1};
        SDL_FillRect(opening_logo, &top_row, LOGO_TOP);
        wave_backdrop = test_surface(640, 400, 16, WAVE_BACKDROP);
        wave_canvas = test_surface(640, 400, 16, 0);
        SDL_SetColorKey(wave_canvas, SDL_SRCCOLORKEY, 0);
        SDL_SetAlpha(wave_canvas, SDL_SRCALPHA | SDL_RLEACCEL, 99);
        for (int n = 0; n < WAVE_FRAME_COUNT; n++)
            wave_frames[n] = wave_frame_fixture(n);
        starfield_backdrop = test_surface(640, 400, 16, STAR_BACKDROP);
        light_sprite = create_light_sprite(15);
        grid_font_image = test_grid_sheet();
        scroller_logo = test_surface(640, 128, 16, SCROLL_LOGO);

        logo_y = -340.0f;
        sequence_frame = 1.0f;
        for (double &phase : window_phase)
            phase = 0.0;
        park_stars();
        memset(scroll_window, 0, sizeof scroll_window);
        scroll_pixel_offset = 0.0f;
        scroll_char_offset = 0.0f;
        sway_phase = 0.0;
    }
    void TearDown() override
    {
        SDL_Surface **handles[] = {&screen, &opening_logo, &wave_backdrop, &wave_canvas,
                                   &starfield_backdrop, &light_sprite, &grid_font_image,
                                   &scroller_logo};
        for (SDL_Surface **handle : handles)
            drop(*handle);
        for (SDL_Surface *&frame : wave_frames)
            drop(frame);
    }
};

// ---- Opening logo slide ----

TEST_F(EarlyScenes, LogoSlidesClampsAndTruncatesTowardZero)
{
    struct Case {
        float start, time, delta, expected;
    };
    const Case cases[] = {
        {-340.0f, 600.0f, 10.0f, -320.0f},   // still above the screen
        {-340.0f, 600.0f, 1000.0f, 80.0f},   // a huge step stops at the rest row
        {70.0f, 1299.0f, 50.0f, 80.0f},
        {80.0f, 1300.0f, 10.0f, 100.0f},     // the rest is over
        {390.0f, 1499.0f, 10.0f, 400.0f},    // held below the screen
        {390.0f, 1500.0f, 10.0f, 410.0f},    // the exit clamp needs t < 1500
        {-0.75f, 600.0f, 0.125f, -0.5f},     // row 0, not -1
        {100.0f, 1400.0f, 0.25f, 100.5f},
        {65636.0f, 1500.0f, 0.0f, 65636.0f}, // far below: must not wrap to row 100
    };
    for (const Case &c : cases) {
        fresh_screen();
        logo_y = c.start;
        run_frame(opening_logo_step, c.time, c.delta);
        EXPECT_EQ(logo_y, c.expected) << "from " << c.start << " at t " << c.time;
        long top = (long)c.expected;
        for (int row = 0; row < 400; row++) {
            uint32_t want = row == top ? LOGO_TOP : (row > top && row < top + 240) ? LOGO_BODY : 0;
            ASSERT_EQ(test_pixel(screen, 7, row), want) << "row " << row << " from " << c.start;
        }
    }
}

// ---- Wave windows ----

static uint32_t canvas_pixel(int x, int y)
{
    SDL_LockSurface(wave_canvas);
    uint32_t value = test_pixel(wave_canvas, x, y);
    SDL_UnlockSurface(wave_canvas);
    return value;
}

TEST_F(EarlyScenes, WaveSequenceStartsAtImageOneAndWrapsAt53)
{
    struct Case {
        float start, delta, expected;
        int image;
    };
    const Case cases[] = {
        {1.0f, 2.4f, 1.96f, 1},   // the first frame shows image 1
        {1.0f, 5.0f, 3.0f, 3},
        {52.5f, 0.75f, 52.8f, 52},
        {52.5f, 1.25f, 0.0f, 0},  // exactly 53 restarts at 0
        {10.0f, 1000.0f, 0.0f, 0},  // the excess is dropped
    };
    for (const Case &c : cases) {
        sequence_frame = c.start;
        run_frame(wave_windows_step, 5000.0f, c.delta);
        EXPECT_FLOAT_EQ(sequence_frame, c.expected) << "from " << c.start;
        EXPECT_EQ(canvas_pixel(330, 200), wave_frame_colour(c.image)) << "from " << c.start;
    }
}

TEST_F(EarlyScenes, WaveWindowsCutTheCanvasAndBlendOverTheBackdrop)
{
    // Phases of -i put every window at row 100 before the advance; a step of
    // 20 would move them to row 119 if the phase were advanced first.
    for (int i = -1; i <= 5; i++)
        window_phase[i + 1] = -i;
    run_frame(wave_windows_step, 5500.0f, 20.0f);

    uint32_t blended = test_pixel(screen, 10, 100);  // window -1, canvas column 330
    EXPECT_NE(blended, WAVE_BACKDROP);
    EXPECT_NE(blended, wave_frame_colour(9));
    for (int i = -1; i <= 5; i++) {
        for (int column : LIT_COLUMNS) {
            int x = 100 * i + column - 220;
            if (x < 0 || x > 639)
                continue;
            EXPECT_EQ(test_pixel(screen, x, 100), blended) << "window " << i << " x " << x;
            EXPECT_EQ(test_pixel(screen, x, 269), blended) << "window " << i << " x " << x;
            EXPECT_EQ(test_pixel(screen, x, 99), WAVE_BACKDROP) << "window " << i << " x " << x;
            EXPECT_EQ(test_pixel(screen, x, 270), WAVE_BACKDROP) << "window " << i << " x " << x;
        }
        EXPECT_DOUBLE_EQ(window_phase[i + 1], -i + 0.02 * 20.0) << "window " << i;
    }
    // Black canvas pixels never cover the backdrop.
    const int dark_columns[] = {0 + 1, 11, 98, 100 + 50, 300 + 75, 638};
    for (int x : dark_columns)
        EXPECT_EQ(test_pixel(screen, x, 180), WAVE_BACKDROP) << "x " << x;
}

TEST_F(EarlyScenes, WaveWindowsWithoutFramesDrawTheBackdrop)
{
    for (SDL_Surface *&frame : wave_frames)
        drop(frame);
    drop(wave_canvas);
    run_frame(wave_windows_step, 5000.0f, 1.0f);
    EXPECT_EQ(test_pixel(screen, 10, 150), WAVE_BACKDROP);
}

// ---- Starfield ----

static Uint8 sprite_alpha(SDL_Surface *sprite, int x, int y)
{
    Uint8 r, g, b, a;
    SDL_LockSurface(sprite);
    SDL_GetRGBA(test_pixel(sprite, x, y), sprite->format, &r, &g, &b, &a);
    SDL_UnlockSurface(sprite);
    return a;
}

TEST_F(EarlyScenes, LightSpriteGlowsWarmWithExactAlpha)
{
    SDL_Surface *sprite = create_light_sprite(15);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->w, 30);
    EXPECT_EQ(sprite->h, 30);
    EXPECT_EQ(sprite->format->BitsPerPixel, 32);
    EXPECT_EQ(sprite->format->Rmask, 0xFF000000u);
    EXPECT_EQ(sprite->format->Amask, 0x000000FFu);
    EXPECT_TRUE(sprite->flags & SDL_SRCALPHA);

    struct Case {
        int x, y;
        Uint8 alpha;
    };
    const Case cases[] = {
        {15, 15, 223}, {16, 15, 206}, {15, 14, 206}, {18, 19, 138},  // d = 0, 1, 1, 5
        {15, 2, 2},    {2, 15, 2},    {28, 15, 2},   {15, 28, 2},    // d = 13
        {6, 6, 19},    {5, 5, 0},     {1, 15, 0},    {29, 15, 0},    // d = 12, 14, 14, 14
    };
    for (const Case &c : cases)
        EXPECT_EQ(sprite_alpha(sprite, c.x, c.y), c.alpha) << c.x << "," << c.y;
    for (int i = 0; i < 30; i++)
        for (int edge : {0, 1, 29}) {
            ASSERT_EQ(sprite_alpha(sprite, i, edge), 0) << i << "," << edge;
            ASSERT_EQ(sprite_alpha(sprite, edge, i), 0) << edge << "," << i;
        }
    Uint8 r, g, b, a;
    SDL_GetRGBA(test_pixel(sprite, 15, 15), sprite->format, &r, &g, &b, &a);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 221);
    EXPECT_EQ(b, 136);
    SDL_FreeSurface(sprite);
}

// The star reset_star makes from two draws of rand.
static Star seeded(int r1, int r2, int depth)
{
    return Star{1.875f * r1 - 30720.0f, 1.875f * r2 - 30720.0f, (float)depth};
}

static void expect_star(const Star &got, const Star &want, const char *what)
{
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.z, want.z) << what;
}

// The draws of 0 to 32767 the field is laid out for: rand's low 15 bits.
static int draw(void) { return rand() % 32768; }

TEST_F(EarlyScenes, ResetStarDrawsXThenYOnA1875Grid)
{
    srand(77);
    int r1 = draw(), r2 = draw();
    srand(77);
    Star star{1, 2, 3};
    reset_star(&star, 42);
    expect_star(star, seeded(r1, r2, 42), "depth 42");
    for (int i = 0; i < 2000; i++) {
        reset_star(&star, 1);
        ASSERT_TRUE(star.x >= -30720.0f && star.x < 30720.0f) << star.x;
        ASSERT_TRUE(star.y >= -30720.0f && star.y < 30720.0f) << star.y;
        ASSERT_EQ(fmodf(star.x + 30720.0f, 1.875f), 0.0f) << star.x;
    }
}

TEST_F(EarlyScenes, StarsOnTheEdgeStayOthersAreDrawnOnceMoreAndReseeded)
{
    // Star 9 at depth 10, not moving: it projects to (x / 10 + 320, y / 10 - 50).
    struct Case {
        float x, y;
        int sx, sy;
        bool stays;
    };
    const Case cases[] = {
        {3190.0f, 3000.0f, 639, 250, true},  {3200.0f, 3000.0f, 640, 250, false},
        {-3200.0f, 3000.0f, 0, 250, true},   {-3210.0f, 3000.0f, -1, 250, false},
        {1000.0f, 4490.0f, 420, 399, true},  {1000.0f, 4500.0f, 420, 400, false},
        {1000.0f, 500.0f, 420, 0, true},     {1000.0f, 495.0f, 420, 0, true},  // -0.5 is row 0
        {1000.0f, 490.0f, 420, -1, false},
    };
    for (const Case &c : cases) {
        fresh_screen();
        park_stars();
        stars[9] = Star{c.x, c.y, 10.0f};
        run_frame(starfield_step, 7000.0f, 0.0f);
        EXPECT_EQ(stars[9].x == c.x && stars[9].y == c.y, c.stays) << c.x << "," << c.y;
        EXPECT_EQ(stars[9].z, 10.0f);
        // The glow is drawn at this frame's projection, also when it lies
        // just off screen: its nearest on-screen pixel is lit.
        int x = c.sx < 0 ? 0 : c.sx > 639 ? 639 : c.sx;
        int y = c.sy < 0 ? 0 : c.sy > 399 ? 399 : c.sy;
        EXPECT_NE(test_pixel(screen, x, y), STAR_BACKDROP) << c.x << "," << c.y;
        EXPECT_EQ(test_pixel(screen, 100, 100), STAR_BACKDROP);
    }
}

TEST_F(EarlyScenes, StarReachingTheViewerIsReseededBeforeItIsProjected)
{
    srand(1);
    int r[4];
    for (int &value : r)
        value = draw();
    Star first = seeded(r[0], r[1], 6);
    int first_sx = (int)(first.x / first.z + 320.0f), first_sy = (int)(first.y / first.z - 50.0f);
    ASSERT_FALSE(first_sx >= 0 && first_sx <= 639 && first_sy >= 0 && first_sy <= 399)
        << "the fixture needs a first seed that lands off screen";

    srand(1);
    stars[5] = Star{0.0f, 0.0f, 2.0f};  // 0.2 x 10 takes it to exactly 0
    run_frame(starfield_step, 7000.0f, 10.0f);
    // Re-seeded at z = 0, projected off screen, so re-seeded once more.
    expect_star(stars[5], seeded(r[2], r[3], 6), "star 5");
    EXPECT_EQ(stars[4].z, 998.0f);
}

TEST_F(EarlyScenes, ProjectionsBeyond32BitsAreOffScreenAndDrawNothing)
{
    struct Case {
        float x, y, z;
    };
    const Case cases[] = {
        {30000.0f, 30000.0f, 1e-30f}, {-30000.0f, 30000.0f, 1e-30f},
        {0.0f, 30000.0f, 1e-30f},     {30000.0f, -30000.0f, 1e-38f},
        {30000.0f, 30000.0f, 1e-45f},  // the quotient is infinite
    };
    for (const Case &c : cases) {
        fresh_screen();
        park_stars();
        srand(5);
        int r1 = draw(), r2 = draw();
        srand(5);
        stars[5] = Star{c.x, c.y, c.z};
        run_frame(starfield_step, 7000.0f, 0.0f);
        expect_star(stars[5], seeded(r1, r2, 6), "re-seeded once");
        // Only the parked stars' glow around (320, 50) is drawn.
        int lit_elsewhere = 0;
        for (int y = 0; y < 400; y++)
            for (int x = 0; x < 640; x++) {
                bool parked_glow = x >= 305 && x <= 335 && y >= 35 && y <= 65;
                if (!parked_glow && test_pixel(screen, x, y) != STAR_BACKDROP)
                    lit_elsewhere++;
            }
        EXPECT_EQ(lit_elsewhere, 0) << c.x << "," << c.y << "," << c.z;
    }
}

TEST_F(EarlyScenes, StarfieldWithoutLightSpriteDrawsTheBackdropOnly)
{
    drop(light_sprite);
    run_frame(starfield_step, 6000.0f, 5.0f);
    EXPECT_EQ(test_pixel(screen, 320, 50), STAR_BACKDROP);
    EXPECT_EQ(stars[299].z, 999.0f);
}

TEST_F(EarlyScenes, CentredBlitKeepsTheLow16Bits)
{
    SDL_Surface *direct = test_surface(640, 400, 16, 0);
    EXPECT_EQ(blit_centered(direct, light_sprite, 100, 200), 0);
    blit_centered(screen, light_sprite, 100 + 65536, 200 - 65536);
    EXPECT_NE(test_pixel(direct, 100, 200), 0u);
    EXPECT_EQ(memcmp(direct->pixels, screen->pixels, (size_t)screen->pitch * screen->h), 0);
    EXPECT_EQ(blit_centered(direct, nullptr, 100, 200), -1);
    SDL_FreeSurface(direct);
}

// ---- Scroller ----

// Every character the lines can show has a cell in the grid font, and each
// line opens with a blank window, so its message scrolls in from the right.
TEST(ScrollTexts, EveryCharacterIsInTheGridFontAndLinesOpenBlank)
{
    for (int k = 0; k < SCROLL_LINE_COUNT; k++) {
        std::string text = scroll_texts[k];
        ASSERT_GT(text.size(), (size_t)SCROLL_WINDOW_CHARS) << "line " << k;
        EXPECT_EQ(text.substr(0, SCROLL_WINDOW_CHARS), std::string(SCROLL_WINDOW_CHARS, ' ')) << "line " << k;
        EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << "line " << k << " holds no message";
        for (char c : text) {
            int column, row;
            ASSERT_TRUE(grid_cell((unsigned char)c, &column, &row)) << "line " << k << ": " << c;
        }
    }
}

// Line k's glyph row, sampled in the middle of its cells.
const int LINE_SAMPLE_ROWS[SCROLL_LINE_COUNT] = {195 + 8, 163 + 8, 126 + 8, 227 + 8, 254 + 8};

// Checks that line k shows `text` from screen column x0.
static void expect_line(int k, int x0, const std::string &text)
{
    for (int j = 0; j < SCROLL_WINDOW_CHARS; j++) {
        int x = x0 + 16 * j + 8;
        ASSERT_EQ(test_pixel(screen, x, LINE_SAMPLE_ROWS[k]), glyph_colour(text[j]))
            << "line " << k << " character " << j;
    }
}

TEST_F(EarlyScenes, ScrollerFirstFrameShowsSpacesAndTheLogos)
{
    run_frame(scroller_step, 7900.0f, 1.0f);
    EXPECT_EQ(std::string(scroll_window), std::string(40, ' '));
    EXPECT_FLOAT_EQ(scroll_pixel_offset, 1.2f);
    EXPECT_EQ(scroll_char_offset, 0.0f);
    for (int k = 0; k < SCROLL_LINE_COUNT; k++)
        expect_line(k, 1, std::string(40, ' '));
    const int logo_rows[] = {0, 127, 272, 399};
    for (int y : logo_rows)
        EXPECT_EQ(test_pixel(screen, 5, y), SCROLL_LOGO) << "row " << y;
    EXPECT_EQ(test_pixel(screen, 5, 271), 0u);
}

TEST_F(EarlyScenes, ScrollerCopiesFortyCharactersPerLine)
{
    scroll_char_offset = 60.0f;
    run_frame(scroller_step, 9000.0f, 1.0f);
    for (int k = 0; k < SCROLL_LINE_COUNT; k++)
        expect_line(k, 1, std::string(scroll_texts[k] + 60, 40));
    EXPECT_EQ(std::string(scroll_window), std::string(scroll_texts[4] + 60, 40));
    EXPECT_EQ(strlen(scroll_window), 40u);
}

TEST_F(EarlyScenes, ScrollerAdvancesOneCharacterAtMost)
{
    struct Case {
        float pixel_start, delta, pixel_expected, chars_expected;
    };
    const Case cases[] = {
        {0.0f, 1e6f, 0.0f, 51.0f},    // a huge step moves one character
        {15.0f, 0.5f, 15.6f, 50.0f},
        {15.5f, 0.5f, 0.0f, 51.0f},   // 16.1: the excess is dropped
    };
    for (const Case &c : cases) {
        fresh_screen();
        scroll_pixel_offset = c.pixel_start;
        scroll_char_offset = 50.0f;
        run_frame(scroller_step, 9000.0f, c.delta);
        EXPECT_FLOAT_EQ(scroll_pixel_offset, c.pixel_expected) << "from " << c.pixel_start;
        EXPECT_EQ(scroll_char_offset, c.chars_expected) << "from " << c.pixel_start;
    }
    // At offset 15.6 the line starts at column 2 - 15: "ve" of "velmo" meet
    // between columns 2 and 3.
    scroll_pixel_offset = 15.0f;
    scroll_char_offset = 50.0f;
    fresh_screen();
    run_frame(scroller_step, 9000.0f, 0.5f);
    EXPECT_EQ(test_pixel(screen, 2, LINE_SAMPLE_ROWS[0]), glyph_colour('V'));
    EXPECT_EQ(test_pixel(screen, 3, LINE_SAMPLE_ROWS[0]), glyph_colour('E'));
}

TEST_F(EarlyScenes, SharedCounterResetsAt238)
{
    // At 237 every line still copies its last window.
    scroll_char_offset = 237.0f;
    run_frame(scroller_step, 9000.0f, 1.0f);
    EXPECT_EQ(scroll_char_offset, 237.0f);
    EXPECT_EQ(std::string(scroll_window), std::string(scroll_texts[4] + 237, 40));

    // At 238 line 0 copies nothing and resets the counter: it shows what the
    // window held, and lines 1 to 4 start again from their first characters.
    const std::string held = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?.,";
    memcpy(scroll_window, held.c_str(), 40);
    scroll_char_offset = 238.0f;
    fresh_screen();
    run_frame(scroller_step, 9000.0f, 1.0f);
    EXPECT_EQ(scroll_char_offset, 0.0f);
    expect_line(0, 1, held);
    for (int k = 1; k < SCROLL_LINE_COUNT; k++)
        expect_line(k, 1, std::string(40, ' '));
}

TEST_F(EarlyScenes, SwayPhaseDropsToZeroAt360)
{
    sway_phase = 359.995;
    run_frame(scroller_step, 9000.0f, 1.0f);
    EXPECT_EQ(sway_phase, 0.0);
    sway_phase = 100.0;
    run_frame(scroller_step, 9000.0f, 2.0f);
    EXPECT_DOUBLE_EQ(sway_phase, 100.02);
}

TEST_F(EarlyScenes, ScrollerWithoutLogoDrawsTheLines)
{
    drop(scroller_logo);
    scroll_char_offset = 60.0f;
    run_frame(scroller_step, 9000.0f, 1.0f);
    expect_line(0, 1, std::string(scroll_texts[0] + 60, 40));
    EXPECT_EQ(test_pixel(screen, 5, 0), 0u);
}
