// Pixel access: every depth, the range messages, the clipped write, circles
// and the must-lock rule.
#include "raster/pixel.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

// One row of the depth table. read_back is the low bpp bits of written, so 0x12345678 put at 16
// bits must come back as 0x5678.
struct DepthCase {
    int bpp;
    uint32_t written;
    uint32_t read_back;
};

TEST(PixelTest, WritesAndReadsEachDepthTruncatingTheValue)
{
    const DepthCase cases[] = {
        {8, 0x123456A7, 0xA7},
        {16, 0x12345678, 0x5678},
        {32, 0x89ABCDEF, 0x89ABCDEF},
    };
    for (const DepthCase &c : cases) {
        SCOPED_TRACE(c.bpp);
        SDL_Surface *s = test_surface(5, 3, c.bpp, 0);
        PutPixel(s, 3, 2, c.written);
        EXPECT_EQ(GetPixel(s, 3, 2), c.read_back);
        EXPECT_EQ(test_pixel(s, 3, 2), c.read_back);
        // Neighbours on both sides keep their value.
        EXPECT_EQ(test_pixel(s, 2, 2), 0u);
        EXPECT_EQ(test_pixel(s, 4, 2), 0u);
        EXPECT_EQ(test_pixel(s, 3, 1), 0u);
        SDL_FreeSurface(s);
    }
}

TEST(PixelTest, ThreeBytePixelsAreStoredLowByteFirstAndReadThroughTheShifts)
{
    SDL_Surface *s = test_surface(4, 2, 24, 0);
    // The byte checks below hold only for this layout, with red in the third byte, so a different
    // format ends the test here.
    ASSERT_EQ(s->format->BytesPerPixel, 3);
    ASSERT_EQ(s->format->Rshift, 16);
    ASSERT_EQ(s->format->Gshift, 8);
    ASSERT_EQ(s->format->Bshift, 0);
    PutPixel(s, 1, 1, 0x12ABCDEF);
    // Row 1 starts pitch bytes in and pixel 1 three bytes further. p[3] is therefore the low byte
    // of pixel 2 in the same row.
    const uint8_t *p = (const uint8_t *)s->pixels + s->pitch + 3;
    EXPECT_EQ(p[0], 0xEF);
    EXPECT_EQ(p[1], 0xCD);
    EXPECT_EQ(p[2], 0xAB);
    EXPECT_EQ(p[3], 0x00);  // the next pixel is untouched
    EXPECT_EQ(GetPixel(s, 1, 1), SDL_MapRGB(s->format, 0xAB, 0xCD, 0xEF));
    SDL_FreeSurface(s);
}

TEST(PixelTest, UnknownDepthWritesNothingAndReadsAllOnes)
{
    SDL_Surface *s = test_surface(4, 2, 32, 0x11223344);
    SDL_PixelFormat *real = s->format;
    // Only this stack copy gets the odd size, so the surface's own format stays intact.
    SDL_PixelFormat odd = *real;
    odd.BytesPerPixel = 5;
    s->format = &odd;
    PutPixel(s, 1, 1, 0xDEADBEEF);
    const uint32_t read = GetPixel(s, 1, 1);
    // The real format must be back before test_pixel reads the surface and SDL_FreeSurface
    // releases it, since odd lives on the stack.
    s->format = real;
    EXPECT_EQ(read, 0xFFFFFFFFu);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(test_pixel(s, x, y), 0x11223344u);
    SDL_FreeSurface(s);
}

TEST(PixelTest, ReadOffEitherSideOfTheRowPrintsItsMessageAndReturnsZero)
{
    SDL_Surface *s = test_surface(7, 2, 16, 0x1234);
    // With a width of 7, column 7 is the first one past the row and 6 the last valid one. An empty
    // message means nothing may be printed.
    struct { int x; const char *message; uint32_t value; } cases[] = {
        {-1, "x too small in GetPixel!\n", 0},
        {7, "x too big in GetPixel!\n", 0},
        {6, "", 0x1234},
        {0, "", 0x1234},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        testing::internal::CaptureStdout();
        const uint32_t value = GetPixel(s, c.x, 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(value, c.value);
    }
    SDL_FreeSurface(s);
}

// A 640x400 surface whose pixels lie inside a larger buffer with a one-pixel
// guard band all round, so that a write off the extent would show.
struct GuardedScreen {
    // The band makes each row 1 + 640 + 1 wide and gives 1 + 400 + 1 rows. The buffer must be
    // declared before surface, which is initialised from its address.
    std::vector<uint16_t> buffer = std::vector<uint16_t>(642 * 402, 0);
    // The surface starts one row and one pixel into the buffer. The pitch is the full 642 pixels
    // in bytes, so x = -1 or 640 lands in a guard column, and y = -1 or 400 in a guard row.
    SDL_Surface *surface = SDL_CreateRGBSurfaceFrom(buffer.data() + 642 + 1, 640, 400, 16, 642 * 2,
                                                    0xF800, 0x07E0, 0x001F, 0);
    // SDL does not own the pixels here. The surface goes first, and the vector frees the memory
    // afterwards.
    ~GuardedScreen() { SDL_FreeSurface(surface); }
    // Counts non-zero pixels over the whole buffer, guard band included, so a write in colour 0
    // would not show.
    int marked() const
    {
        int n = 0;
        for (uint16_t v : buffer)
            n += v != 0;
        return n;
    }
};

TEST(PixelTest, ClippedWriteKeepsToTheScreenExtent)
{
    GuardedScreen g;
    // Each point is one step past a single edge, so an unclipped write would hit the guard band
    // and be counted.
    const int outside[][2] = {{640, 0}, {0, 400}, {-1, 0}, {0, -1}, {640, 399}, {639, 400}};
    for (const auto &p : outside)
        PutPixelRGBClipped(g.surface, p[0], p[1], 255, 255, 255);
    EXPECT_EQ(g.marked(), 0);
    PutPixelRGBClipped(g.surface, 639, 399, 255, 0, 0);
    PutPixelRGBClipped(g.surface, 0, 0, 0, 0, 255);
    EXPECT_EQ(g.marked(), 2);
    EXPECT_EQ(test_pixel(g.surface, 639, 399), 0xF800u);
    EXPECT_EQ(test_pixel(g.surface, 0, 0), 0x001Fu);
}

using Points = std::set<std::pair<int, int>>;

// The points a circle drew on a fresh screen, relative to its centre.
static Points circle_points(int cx, int cy, int radius)
{
    GuardedScreen g;
    DrawCircle(g.surface, cx, cy, radius, 255, 255, 255);
    Points points;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            if (test_pixel(g.surface, x, y) != 0)
                points.insert({x - cx, y - cy});
    // The scan covers the screen alone while marked() also covers the band, so a pixel in the band
    // makes the two counts differ.
    EXPECT_EQ((int)points.size(), g.marked()) << "nothing outside the extent";
    return points;
}

TEST(PixelTest, SmallCirclesPlotExactlyTheirOutline)
{
    EXPECT_EQ(circle_points(100, 50, 0), (Points{{0, 0}}));
    EXPECT_EQ(circle_points(100, 50, 1), (Points{{0, 1}, {0, -1}, {1, 0}, {-1, 0}}));
    // Mirroring and swapping (0, 2) gives 4 points and (1, 2) gives 8, which makes the 12 listed.
    const Points r2 = {{0, 2}, {0, -2}, {2, 0}, {-2, 0}, {1, 2}, {-1, 2}, {1, -2}, {-1, -2},
                       {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
    EXPECT_EQ(circle_points(100, 50, 2), r2);
}

TEST(PixelTest, LargerCirclesAreSymmetricOutlinesNearTheRadius)
{
    for (int radius : {3, 7, 12, 25, 40}) {
        SCOPED_TRACE(radius);
        const Points points = circle_points(300, 200, radius);
        for (const auto &p : points) {
            EXPECT_NEAR(std::hypot(p.first, p.second), radius, 0.75);
            // The quarter turn and the mirror together generate all eight symmetries: (1, 2)
            // requires (2, -1) and (-1, 2), and those require the rest.
            EXPECT_TRUE(points.count({p.second, -p.first})) << "quarter-turn symmetry";
            EXPECT_TRUE(points.count({-p.first, p.second})) << "mirror symmetry";
        }
        // These also catch an empty result, which would pass the loop above without a single
        // check.
        EXPECT_TRUE(points.count({0, radius}));
        EXPECT_TRUE(points.count({radius, 0}));
    }
}

TEST(PixelTest, CircleIsClippedToTheScreenExtent)
{
    // The centre is the bottom left corner pixel, so just the quarter up and to the right is on
    // screen. Its ends are column 3 of row 399 and column 0 of row 396.
    const Points points = circle_points(0, 399, 3);
    for (const auto &p : points) {
        EXPECT_GE(p.first, 0);
        EXPECT_LE(p.second, 0);
    }
    EXPECT_TRUE(points.count({3, 0}));
    EXPECT_TRUE(points.count({0, -3}));
}

TEST(PixelTest, CircleTakesItsColourAsRedBlueGreen)
{
    SDL_Surface *s = test_surface(640, 400, 32, 0);
    // The last two arguments are blue 0 and green 128, hence the swapped order in SDL_MapRGB
    // below. (25, 20) is the circle's rightmost point, 20 + 5.
    DrawCircle(s, 20, 20, 5, 255, 0, 128);
    EXPECT_EQ(test_pixel(s, 25, 20), SDL_MapRGB(s->format, 255, 128, 0));
    SDL_FreeSurface(s);
}

TEST(PixelTest, RgbWritesMapTheColourInTheSurfaceFormat)
{
    SDL_Surface *s = test_surface(3, 3, 16, 0);
    PutPixelRGB(s, 2, 1, 255, 0, 0);
    PutPixelRGB(s, 0, 1, 0, 0, 255);
    // Full red keeps 5 bits, 31 shifted left by 11, which is 0xF800. Full blue is 31 in the lowest
    // bits.
    EXPECT_EQ(test_pixel(s, 2, 1), 0xF800u);
    EXPECT_EQ(test_pixel(s, 0, 1), 0x001Fu);
    SDL_FreeSurface(s);
}

// Whether LockIfNeeded called SDL_LockSurface: SDL 1.2 counts the lock in
// `locked`, sdl12-compat sets `pixels` afresh, so either change shows it.
static bool lock_was_taken(SDL_Surface *s)
{
    void *pixels = s->pixels;
    // Cleared so that a lock which sets the pointer can be told from no lock at all.
    s->pixels = nullptr;
    LockIfNeeded(s);
    // Read before the unlock, which may undo both signs of the lock.
    const bool taken = s->locked != 0 || s->pixels != nullptr;
    UnlockIfNeeded(s);
    // Put back last, whatever the two calls left there, so the caller's surface keeps its pixels.
    s->pixels = pixels;
    return taken;
}

TEST(PixelTest, OnlySurfacesThatMustLockAreLocked)
{
    SDL_Surface *s = test_surface(8, 8, 16, 0);
    EXPECT_FALSE(lock_was_taken(s));
    EXPECT_EQ(s->locked, 0);
    const uint32_t must_lock_flags[] = {SDL_HWSURFACE, SDL_ASYNCBLIT, SDL_RLEACCEL};
    for (uint32_t flag : must_lock_flags) {
        SCOPED_TRACE(flag);
        // The flag is set by hand and cleared after the check, so each one is shown to require the
        // lock by itself.
        s->flags |= flag;
        EXPECT_TRUE(lock_was_taken(s));
        s->flags &= ~flag;
    }
    // The count is back at zero, so every lock taken in the loop was matched by an unlock.
    EXPECT_EQ(s->locked, 0);
    SDL_FreeSurface(s);
}

}  // namespace
