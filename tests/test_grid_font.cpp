// The grid font: which cell each byte takes, and where the cells land.
#include <gtest/gtest.h>
#include "test_support.h"

#include "assets/asset_handles.h"
#include "text/grid_font.h"

#include <cstring>

// Fills the surfaces before drawing; a pixel that still holds it counts as untouched, which needs
// every cell colour to differ from it.
const uint32_t BACKGROUND = 0x0101;

// Every cell of the fixture sheet has a colour of its own.

class GridFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        // draw_grid_text takes its sheet from this global, so it must be set before a test draws.
        grid_font_image = test_grid_sheet();
        dest = test_surface(640, 400, 16, BACKGROUND);
    }
    void TearDown() override
    {
        // A test may already have freed the sheet and set the pointer to null, which
        // SDL_FreeSurface accepts.
        SDL_FreeSurface(grid_font_image);
        grid_font_image = nullptr;
        SDL_FreeSurface(dest);
    }
    // The colour of the glyph drawn for character index i of a string
    // drawn at (x, y), sampled inside its cell.
    uint32_t glyph_at(int x, int y, int i) { return test_pixel(dest, x + 16 * i + 7, y + 5); }

    SDL_Surface *dest = nullptr;
};

TEST(GridCell, EachByteTakesItsCell)
{
    struct Case {
        unsigned char code;
        bool has_cell;
        int column, row;
    };
    // In the top row the column is the code less 64, so 'Z' (90) is 26; in the second it is the
    // code less 32, so '9' (57) is 25. Columns 28, 30 and 31 of the top row would fall to
    // backslash, '^' and '_', but belong to 0x9C, 0xF5 and 0xAB, leaving those three without a
    // cell.
    const Case cases[] = {
        {'@', true, 0, 0},   {'A', true, 1, 0},   {'Z', true, 26, 0},  {'[', true, 27, 0},
        {0x9C, true, 28, 0}, {']', true, 29, 0},  {0xF5, true, 30, 0}, {0xAB, true, 31, 0},
        {' ', true, 0, 1},   {'!', true, 1, 1},   {'0', true, 16, 1},  {'9', true, 25, 1},
        {'?', true, 31, 1},  {'a', true, 1, 0},   {'z', true, 26, 0},  {'\\', false, 0, 0},
        {'^', false, 0, 0},  {'_', false, 0, 0},  {'`', false, 0, 0},  {'{', false, 0, 0},
        {0x7F, false, 0, 0}, {0x80, false, 0, 0}, {0xE1, false, 0, 0}, {'\n', false, 0, 0},
    };
    for (const Case &c : cases) {
        // -1 is no valid cell, so an output left unwritten fails the checks below.
        int column = -1, row = -1;
        EXPECT_EQ(grid_cell(c.code, &column, &row), c.has_cell) << "code " << (int)c.code;
        if (c.has_cell) {
            EXPECT_EQ(column, c.column) << "code " << (int)c.code;
            EXPECT_EQ(row, c.row) << "code " << (int)c.code;
        }
    }
}

TEST_F(GridFont, StringSpansSixteenPixelsPerCharacter)
{
    const char *text = "GORVEX SUXXX";
    draw_grid_text(224, 100, text, dest);
    for (int i = 0; i < 12; i++) {
        int column, row;
        ASSERT_TRUE(grid_cell((unsigned char)text[i], &column, &row));
        EXPECT_EQ(glyph_at(224, 100, i), test_grid_cell_colour(column, row)) << "character " << i;
        // Every pixel of the cell, corners included.
        EXPECT_EQ(test_pixel(dest, 224 + 16 * i, 100), test_grid_cell_colour(column, row));
        EXPECT_EQ(test_pixel(dest, 224 + 16 * i + 15, 115), test_grid_cell_colour(column, row));
    }
    // Twelve characters of 16 pixels from 224 end at 415, and the rows run from 100 to 115; these
    // four samples lie just outside. The space has a cell and is painted like a letter.
    EXPECT_EQ(test_pixel(dest, 223, 105), BACKGROUND);
    EXPECT_EQ(test_pixel(dest, 416, 105), BACKGROUND);
    EXPECT_EQ(test_pixel(dest, 300, 99), BACKGROUND);
    EXPECT_EQ(test_pixel(dest, 300, 116), BACKGROUND);
}

TEST_F(GridFont, SignsFromTheHighBytesAndLowerCaseAsUpperCase)
{
    draw_grid_text(0, 0, "\x9C\xAB\xF5", dest);
    EXPECT_EQ(glyph_at(0, 0, 0), test_grid_cell_colour(28, 0));
    EXPECT_EQ(glyph_at(0, 0, 1), test_grid_cell_colour(31, 0));
    EXPECT_EQ(glyph_at(0, 0, 2), test_grid_cell_colour(30, 0));

    // dest already holds the three signs, so upper gets them too before the whole surfaces are
    // compared.
    SDL_Surface *upper = test_surface(640, 400, 16, BACKGROUND);
    draw_grid_text(37, 51, "the c64-style scroller, it's fun!", dest);
    draw_grid_text(37, 51, "THE C64-STYLE SCROLLER, IT'S FUN!", upper);
    draw_grid_text(0, 0, "\x9C\xAB\xF5", upper);
    EXPECT_EQ(memcmp(dest->pixels, upper->pixels, (size_t)dest->pitch * dest->h), 0);
    SDL_FreeSurface(upper);
}

TEST_F(GridFont, CharactersWithoutACellOnlyAdvanceThePen)
{
    // The C string is four characters: A, backslash, underscore, B. B therefore starts at 10 + 3 *
    // 16 = 58.
    draw_grid_text(10, 20, "A\\_B", dest);
    EXPECT_EQ(glyph_at(10, 20, 0), test_grid_cell_colour(1, 0));
    EXPECT_EQ(glyph_at(10, 20, 1), BACKGROUND);
    EXPECT_EQ(glyph_at(10, 20, 2), BACKGROUND);
    EXPECT_EQ(glyph_at(10, 20, 3), test_grid_cell_colour(2, 0));
}

TEST_F(GridFont, ClipsAtEveryEdge)
{
    // A covers columns -13 to 2 and B columns 3 to 18, so 19 is the first one untouched.
    draw_grid_text(-13, 0, "AB", dest);  // A shows its last three columns
    EXPECT_EQ(test_pixel(dest, 0, 5), test_grid_cell_colour(1, 0));
    EXPECT_EQ(test_pixel(dest, 2, 5), test_grid_cell_colour(1, 0));
    EXPECT_EQ(test_pixel(dest, 3, 5), test_grid_cell_colour(2, 0));
    EXPECT_EQ(test_pixel(dest, 18, 5), test_grid_cell_colour(2, 0));
    EXPECT_EQ(test_pixel(dest, 19, 5), BACKGROUND);

    draw_grid_text(632, 392, "CD", dest);  // the bottom-right corner
    EXPECT_EQ(test_pixel(dest, 639, 399), test_grid_cell_colour(3, 0));

    // Far-off positions draw nothing, without wrapping back on screen.
    SDL_Surface *before = test_surface(640, 400, 16, 0);
    SDL_BlitSurface(dest, nullptr, before, nullptr);
    // SDL 1.2 rectangles hold 16-bit positions, where 65536 would turn into 0 and draw on screen.
    // At the largest int, adding 16 for the next character would overflow.
    const int far_positions[][2] = {{-65536, 0}, {65536, 0}, {0, 65536}, {0, -65536},
                                    {-2147483647 - 1, 0}, {2147483647, 0}};
    for (const auto &p : far_positions)
        draw_grid_text(p[0], p[1], "EFGHIJKLMNOPQRSTUVWXYZ", dest);
    EXPECT_EQ(memcmp(dest->pixels, before->pixels, (size_t)dest->pitch * dest->h), 0);
    SDL_FreeSurface(before);
}

TEST_F(GridFont, DrawsNothingWithoutTextOrSheet)
{
    draw_grid_text(0, 0, "", dest);
    SDL_FreeSurface(grid_font_image);
    // Cleared after the free so that neither the draw below nor TearDown meets a dangling pointer.
    grid_font_image = nullptr;
    draw_grid_text(0, 0, "ABC", dest);
    for (int x = 0; x < 64; x++)
        ASSERT_EQ(test_pixel(dest, x, 5), BACKGROUND) << "x " << x;
}
