// Marker fonts: scanning marker images, tinting, the current font, and every
// kind of text output, on small fonts drawn here.
#include "text/marker_font.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Differs from the body index 3, the transparent 7 and the codes of the characters used in the
// rows, so only a '#' counts as marker.
const uint32_t MARKER_INDEX = 9;  // marker colour of the paletted fixtures

// A paletted marker image: row 0 from `row` ('#' is the marker, any other
// character its own code as a palette index), the body filled with 3 and
// the bottom-left pixel 7, the transparent colour.
SDL_Surface *marker_image(const std::string &row, int h)
{
    SDL_Surface *s = test_surface((int)row.size(), h, 8, 3);
    uint8_t *p = (uint8_t *)s->pixels;
    for (size_t i = 0; i < row.size(); i++)
        p[i] = row[i] == '#' ? MARKER_INDEX : (uint8_t)row[i];
    // Written after row 0, since with h of 1 this would be the first marker pixel itself; h must
    // be at least 2. The pitch, not the width, leads to the last row because SDL may pad rows.
    p[(h - 1) * s->pitch] = 7;
    return s;
}

struct Run {
    int x, w;
};

struct ScanCase {
    const char *name;
    std::string row;
    std::vector<Run> runs;
};

TEST(MarkerFontScan, RunsOfTheMarkerRowBecomeGlyphsFromCode33)
{
    // Column 0 is a marker in each row, so the first run starts at 1. In "#ab#cde" the second run
    // covers columns 4 to 6 and ends with the image, without a closing marker, and still counts
    // with width 3. In "#ab##c" a run would start in the last column, 5, and is dropped.
    const ScanCase cases[] = {
        {"one marker pixel apart", "#ab#cd##", {{1, 2}, {4, 2}}},
        {"run reaching the edge", "#ab#cde", {{1, 2}, {4, 3}}},
        {"run in the last column", "#ab##c", {{1, 2}}},
        {"marker only", "#####", {}},
    };
    const int h = 6;
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(c.name);
        MarkerFont *font = font_from_surface(marker_image(c.row, h));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font_get_current(), font);
        EXPECT_EQ(font_height(font), h);
        for (size_t k = 0; k < c.runs.size(); k++) {
            const SDL_Rect &g = font->glyphs[33 + k];
            EXPECT_EQ(g.x, c.runs[k].x) << "run " << k;
            // The rectangle begins under the marker row but keeps the whole image height: with h 6
            // it spans rows 1 to 6 while the image ends at row 5. The tests of drawn text expect
            // nothing to show for that extra row.
            EXPECT_EQ(g.y, 1);
            EXPECT_EQ(g.w, c.runs[k].w) << "run " << k;
            EXPECT_EQ(g.h, h);
        }
        for (int code = 0; code < 256; code++) {
            if (code >= 32 && code < 33 + (int)c.runs.size())
                continue;
            const SDL_Rect &g = font->glyphs[code];
            EXPECT_TRUE(g.x == 0 && g.y == 0 && g.w == 0 && g.h == 0) << "code " << code;
        }
        // The space has no run of its own: it borrows the width of '!', or 0 when the row holds no
        // run at all.
        const SDL_Rect &space = font->glyphs[32];
        EXPECT_EQ(space.x, 0);
        EXPECT_EQ(space.y, 0);
        EXPECT_EQ(space.w, c.runs.empty() ? 0 : c.runs[0].w);
        EXPECT_EQ(space.h, h);
        // Masking both flags and comparing with one demands the colour key and forbids RLE
        // acceleration, under which SDL wants a surface locked before its pixels are read.
        EXPECT_EQ(font->surface->flags & (SDL_SRCCOLORKEY | SDL_RLEACCEL), (uint32_t)SDL_SRCCOLORKEY);
        EXPECT_EQ(font->surface->format->colorkey, 7u);
        font_free(font);
    }
}

TEST(MarkerFontScan, TakesAtMost223RunsAndIndexesBytesAsUnsigned)
{
    // 230 one-pixel runs; the body below run k holds the index 20 + k.
    std::string row = "#";
    // Run k is the single column 1 + 2k. Codes 33 to 255 take 223 of the runs, and the last seven
    // get no glyph.
    for (int k = 0; k < 230; k++)
        row += ".#";
    SDL_Surface *image = marker_image(row, 3);
    for (int k = 0; k < 230; k++)
        ((uint8_t *)image->pixels)[image->pitch + 1 + 2 * k] = (uint8_t)(20 + k);
    MarkerFont *font = font_from_surface(image);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyphs[33].x, 1);
    EXPECT_EQ(font->glyphs[255].x, 1 + 2 * 222);
    EXPECT_EQ(font->glyphs[255].w, 1);

    SDL_Surface *dest = test_surface(4, 2, 8, 0);
    // Both bytes are negative where char is signed, so an index taken without a cast to unsigned
    // would fall outside the glyph table. Byte 0x80 is run 95 and shows index 115; 0xff is run 222
    // and shows 242.
    font_put_string(dest, font, 1, 0, "\x80\xff");
    EXPECT_EQ(test_pixel(dest, 1, 0), 20u + (0x80 - 33));
    EXPECT_EQ(test_pixel(dest, 2, 0), 20u + (0xff - 33));
    EXPECT_EQ(test_pixel(dest, 3, 0), 0u);
    SDL_FreeSurface(dest);
    font_free(font);
}

// A 32-bit font for drawing. Glyph widths: '!' 4 (so the space is 4 too),
// '"' 10, '#' 3 with a transparent middle column, '$' 1. In rows 1 to 7 each
// glyph's first column is red and its other columns carry the colour of
// their row; everything else is the transparent grey.
const int INK_HEIGHT = 8;
const int ink_widths[] = {4, 10, 3, 1};

uint32_t rgb32(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t)r << 16 | g << 8 | b; }
const uint32_t RED = rgb32(255, 0, 0);
const uint32_t KEY = rgb32(40, 40, 40);
const uint32_t MARKER = rgb32(255, 255, 255);
const uint32_t BACKGROUND = rgb32(0, 0, 90);
// Green differs in every inked row, so one pixel tells which source row was copied; 30 * y fits a
// byte up to y 8.
uint32_t row_colour(int y) { return rgb32(0, (uint8_t)(30 * y), 200); }

void put32(SDL_Surface *s, int x, int y, uint32_t v)
{
    ((uint32_t *)((uint8_t *)s->pixels + y * s->pitch))[x] = v;
}

SDL_Surface *ink_image(void)
{
    // The glyph widths with one marker column before each, then two more at the end, 24 in all.
    // '!' lies at columns 1 to 4, '"' at 6 to 15, '#' at 17 to 19 and '$' at 21.
    SDL_Surface *s = test_surface(1 + 4 + 1 + 10 + 1 + 3 + 1 + 1 + 2, INK_HEIGHT, 32, KEY);
    for (int x = 0; x < s->w; x++)
        put32(s, x, 0, MARKER);
    int x = 1;
    for (int width : ink_widths) {
        for (int i = 0; i < width; i++) {
            put32(s, x + i, 0, rgb32(128, 128, 128));
            for (int y = 1; y < INK_HEIGHT; y++)
                put32(s, x + i, y, i == 0 ? RED : row_colour(y));
        }
        x += width + 1;
    }
    for (int y = 1; y < INK_HEIGHT; y++)
        put32(s, 1 + 4 + 1 + 10 + 1 + 1, y, KEY);  // the middle of '#'
    // Column 0 below the marker row was not painted, so the bottom-left pixel is still KEY, and
    // that pixel gives the font its transparent colour.
    return s;
}

MarkerFont *ink_font(void) { return font_from_surface(ink_image()); }

// The columns of row y that hold red: where each drawn glyph begins.
std::vector<int> red_columns(SDL_Surface *dest, int y)
{
    std::vector<int> columns;
    for (int x = 0; x < dest->w; x++)
        if (test_pixel(dest, x, y) == RED)
            columns.push_back(x);
    return columns;
}

class MarkerTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        font = ink_font();
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override
    {
        font_free(font);
        // The current font is cleared as well, so that no later test can draw with the freed one.
        font_set_current(nullptr);
    }
    MarkerFont *font = nullptr;
};

TEST_F(MarkerTextTest, StringsAdvanceByTheTableWidthsAndSkipSpacesAndEmptyCodes)
{
    SDL_Surface *dest = test_surface(40, 12, 32, BACKGROUND);
    EXPECT_EQ(font_put_char(dest, font, 2, 3, '"'), 10);
    EXPECT_EQ(font_put_char(dest, font, 0, 0, ' '), 4);
    EXPECT_EQ(font_put_char(dest, font, 0, 0, 1), 0);
    EXPECT_EQ(font_put_char(dest, font, 0, 0, 200), 0);
    EXPECT_EQ(red_columns(dest, 3), (std::vector<int>{2}));
    EXPECT_EQ(test_pixel(dest, 3, 2), BACKGROUND) << "drawn from y down";
    EXPECT_EQ(test_pixel(dest, 3, 3), row_colour(1));
    EXPECT_EQ(test_pixel(dest, 3, 9), row_colour(7));
    EXPECT_EQ(test_pixel(dest, 3, 10), BACKGROUND);
    EXPECT_EQ(test_pixel(dest, 0, 0), BACKGROUND) << "space and empty codes draw nothing";

    // Positions past SDL's 16-bit rectangle fields must not wrap onto the surface.
    SDL_FillRect(dest, nullptr, BACKGROUND);
    // Cut to 16 bits, 65536 + 5 is 5 and 65536 + 1 is 1, which would put red on row 1 of the
    // surface. The advance is returned even though nothing is drawn.
    EXPECT_EQ(font_put_char(dest, font, 65536 + 5, 0, '"'), 10);
    EXPECT_EQ(font_put_char(dest, font, 0, 65536 + 1, '"'), 10);
    EXPECT_EQ(red_columns(dest, 1), (std::vector<int>{}));

    SDL_FillRect(dest, nullptr, BACKGROUND);
    const char *text = "!\"\x01# $";
    font_put_string(dest, font, 1, 0, text);
    // From x 1, '!' moves on by 4 to 5 and '"' by 10 to 15; code 1 adds nothing, so '#' sits at
    // 15, and its 3 plus the space's 4 lead to 22.
    EXPECT_EQ(red_columns(dest, 0), (std::vector<int>{1, 5, 15, 22}));
    EXPECT_EQ(test_pixel(dest, 16, 0), BACKGROUND) << "the middle of '#' is transparent";
    EXPECT_EQ(font_text_width(font, text), 4 + 10 + 3 + 4 + 1);
    EXPECT_EQ(font_text_width(font, ""), 0);
    EXPECT_EQ(count_spaces(" a  b "), 4);
    SDL_FreeSurface(dest);
}

TEST_F(MarkerTextTest, HeightLimitsTheRowsDrawnButNotTheAdvance)
{
    font_set_height(font, -1);
    EXPECT_EQ(font_height(font), INK_HEIGHT);
    font_set_height(font, 5);
    EXPECT_EQ(font_height(font), 5);
    SDL_Surface *dest = test_surface(20, 20, 32, BACKGROUND);
    EXPECT_EQ(font_put_char(dest, font, 4, 6, '"'), 10);
    // Column 5 is the glyph's second, which carries the row colours. Height 5 from y 6 copies
    // source rows 1 to 5 into rows 6 to 10 and leaves row 11 alone.
    for (int row = 1; row <= 5; row++)
        EXPECT_EQ(test_pixel(dest, 5, 5 + row), row_colour(row)) << row;
    EXPECT_EQ(test_pixel(dest, 5, 11), BACKGROUND);
    font_set_height(font, 0);
    EXPECT_EQ(font_height(font), 0);
    SDL_FreeSurface(dest);
}

struct LineCase {
    const char *name;
    void (*put)(SDL_Surface *, MarkerFont *, int, const char *);
    int width;
    const char *text;
    std::vector<int> starts;
};

TEST_F(MarkerTextTest, LinesAreAlignedAcrossTheDestination)
{
    const char *words = "\"\" \"\" \"\"";  // three 20-pixel words, T = 68
    // Centring halves the two widths apart: 100 / 2 - 3 / 2 is 49, where (100 - 3) / 2 would be
    // 48. Right-aligned text leaves one free column: 640 - 10 - 1 is 629. At width 100 the
    // justified words have 32 columns to share, 16 more for each of the two 4-column gaps, so
    // words start at 0, 40 and 80; at 101 the odd column goes to the first gap. At 69 the one
    // spare column is not shared out and the words keep their plain spacing.
    const LineCase cases[] = {
        {"left", font_put_left, 50, "\"#", {0, 10}},
        {"centred halves", font_put_centered, 100, "#", {49}},
        {"right", font_put_right, 640, "\"", {629}},
        {"justified", font_put_justified, 100, words, {0, 10, 40, 50, 80, 90}},
        {"justified, wider", font_put_justified, 101, words, {0, 10, 41, 51, 81, 91}},
        {"justified, empty word", font_put_justified, 100, "\"\"  \"\"", {0, 10, 80, 90}},
        {"justified, no space", font_put_justified, 100, "\"\"", {0, 10}},
        {"justified, no slack", font_put_justified, 69, words, {0, 10, 24, 34, 48, 58}},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface *dest = test_surface(c.width, 10, 32, BACKGROUND);
        c.put(dest, font, 2, c.text);
        EXPECT_EQ(red_columns(dest, 2), c.starts);
        SDL_FreeSurface(dest);
    }
}

TEST_F(MarkerTextTest, JustifiedTextEndsOnTheLastColumn)
{
    SDL_Surface *dest = test_surface(101, 10, 32, BACKGROUND);
    font_put_justified(dest, font, 0, "\"\" \"\" \"\"");
    // The starts alone cannot show this: the last glyph begins at 91 and is 10 wide, so its final
    // column is 100, the surface's last.
    EXPECT_EQ(test_pixel(dest, 100, 0), row_colour(1));
    SDL_FreeSurface(dest);
}

TEST_F(MarkerTextTest, CurrentFontFormsMatchTheirPartners)
{
    font_set_current(font);
    SDL_Surface *dest = test_surface(60, 60, 32, BACKGROUND);
    EXPECT_EQ(font_put_char_cur(dest, 0, 50, ' '), 4);
    EXPECT_EQ(font_text_width_cur("\"#"), 13);
    font_put_string_cur(dest, 3, 0, "\"#");
    font_put_right_cur(dest, 10, "#");
    font_put_centered_cur(dest, 20, "#");
    font_put_left_cur(dest, 30, "#");
    font_put_justified_cur(dest, 40, "# #");
    EXPECT_EQ(red_columns(dest, 0), (std::vector<int>{3, 13}));
    EXPECT_EQ(red_columns(dest, 10), (std::vector<int>{56}));
    EXPECT_EQ(red_columns(dest, 20), (std::vector<int>{29}));
    EXPECT_EQ(red_columns(dest, 30), (std::vector<int>{0}));
    EXPECT_EQ(red_columns(dest, 40), (std::vector<int>{0, 57}));
    EXPECT_EQ(red_columns(dest, 50), (std::vector<int>{}));
    SDL_FreeSurface(dest);
}

TEST_F(MarkerTextTest, FormattedTextIsCutTo1023Characters)
{
    // '$' is a single red column, so counting red columns counts the characters drawn. All 1100
    // would fit on the surface, so its edge does not cause the cut.
    const std::string long_text(1100, '$');
    SDL_Surface *dest = test_surface(1100, 10, 32, BACKGROUND);
    font_printf(dest, font, 0, 0, "%s", long_text.c_str());
    const std::vector<int> columns = red_columns(dest, 0);
    ASSERT_EQ(columns.size(), 1023u);
    EXPECT_EQ(columns.back(), 1022);
    SDL_FreeSurface(dest);
}

TEST_F(MarkerTextTest, FormattedFormsFormatThenDrawLikeTheirPartners)
{
    font_set_current(font);
    // One line every 10 rows, so that no two overlap.
    SDL_Surface *dest = test_surface(60, 100, 32, BACKGROUND);
    font_printf(dest, font, 1, 0, "%c%s", '"', "#");
    font_printf_cur(dest, 2, 10, "%d", 7);  // no digit glyphs: nothing drawn
    font_printf_left(dest, font, 20, "%s", "#");
    font_printf_left_cur(dest, 30, "%s", "#");
    font_printf_centered(dest, font, 40, "%s", "#");
    font_printf_centered_cur(dest, 50, "%s", "#");
    font_printf_right(dest, font, 60, "%s", "#");
    font_printf_right_cur(dest, 70, "%s", "#");
    font_printf_justified(dest, font, 80, "%s %s", "#", "#");
    font_printf_justified_cur(dest, 90, "%s %s", "#", "#");
    // Entry n belongs to the line at row 10 * n; after the first two, each pair of entries is a
    // form and its current-font partner.
    const std::vector<int> expected[] = {{1, 11}, {}, {0}, {0}, {29}, {29}, {56}, {56}, {0, 57}, {0, 57}};
    for (int line = 0; line < 10; line++)
        EXPECT_EQ(red_columns(dest, 10 * line), expected[line]) << "line " << line;
    SDL_FreeSurface(dest);
}

TEST_F(MarkerTextTest, RenderedTextIsAKeyedSurfaceOfTheTextSize)
{
    font_set_current(font);
    for (SDL_Surface *text : {font_render_text(font, "\"#"), font_render_text_cur("\"#")}) {
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->w, 13);
        EXPECT_EQ(text->h, INK_HEIGHT);
        EXPECT_EQ(text->format->BitsPerPixel, 32);
        EXPECT_NE(text->flags & SDL_SRCCOLORKEY, 0u);
        EXPECT_EQ(text->format->colorkey, KEY);
        // The text starts at source row 1, so row 0 already shows ink and row 6 shows source row
        // 7; the surface keeps the full font height, which leaves its last row transparent.
        EXPECT_EQ(red_columns(text, 0), (std::vector<int>{0, 10}));
        EXPECT_EQ(test_pixel(text, 1, 6), row_colour(7));
        EXPECT_EQ(test_pixel(text, 11, 3), KEY);
        for (int x = 0; x < 13; x++)
            EXPECT_EQ(test_pixel(text, x, INK_HEIGHT - 1), KEY) << x;
        SDL_FreeSurface(text);
    }
    // An empty text makes no surface or an empty one, never a wider one.
    if (SDL_Surface *empty = font_render_text(font, "")) {
        EXPECT_EQ(empty->w, 0);
        SDL_FreeSurface(empty);
    }
}

TEST_F(MarkerTextTest, PalettedTextKeepsTheFontColours)
{
    // Making this font also makes it the current one; TearDown clears that after the font has been
    // freed below.
    MarkerFont *paletted = font_from_surface(marker_image("#ab#", 3));
    ASSERT_NE(paletted, nullptr);
    SDL_Color colours[256];
    // Every index gets a colour of its own, so entry 3, with red 255 - 3 = 252, shows that the
    // palette reached the new surface.
    for (int i = 0; i < 256; i++)
        colours[i] = {(Uint8)(255 - i), (Uint8)i, (Uint8)(i / 2), 0};
    SDL_SetColors(paletted->surface, colours, 0, 256);
    SDL_Surface *text = font_render_text(paletted, "!");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(test_pixel(text, 0, 0), 3u);
    EXPECT_EQ(text->format->colorkey, 7u);
    EXPECT_EQ(text->format->palette->colors[3].r, 252);
    SDL_FreeSurface(text);
    font_free(paletted);
}

TEST_F(MarkerTextTest, TintScalesEachChannelAndKeepsTheKey)
{
    font_set_current(font);
    MarkerFont *tinted = font_tint(font, 128, 255, 128);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(font_get_current(), font);
    EXPECT_NE(tinted->surface, font->surface);
    EXPECT_EQ(tinted->height, font->height);
    EXPECT_EQ(memcmp(tinted->glyphs, font->glyphs, sizeof font->glyphs), 0);
    SDL_Surface *image = tinted->surface;
    EXPECT_EQ(test_pixel(image, 1, 1), rgb32(128, 0, 0));
    EXPECT_EQ(test_pixel(image, 2, 3), rgb32(0, 90, 100));  // blue 200 * 128 / 255
    EXPECT_EQ(test_pixel(image, 0, 0), rgb32(128, 255, 128));  // the marker row too
    // Tinted, the 40 of the key would become 20 and the background would no longer match the
    // colour key, so transparent pixels are left as they are.
    EXPECT_EQ(test_pixel(image, 5, 4), KEY);
    EXPECT_EQ(test_pixel(image, 0, INK_HEIGHT - 1), KEY);
    EXPECT_NE(image->flags & SDL_SRCCOLORKEY, 0u);
    EXPECT_EQ(image->format->colorkey, KEY);
    EXPECT_EQ(test_pixel(font->surface, 2, 3), row_colour(3)) << "the source stays as it was";
    font_free(tinted);

    MarkerFont *same = font_tint(font, 255, 255, 255);
    ASSERT_NE(same, nullptr);
    for (int y = 0; y < INK_HEIGHT; y++)
        for (int x = 0; x < font->surface->w; x++)
            ASSERT_EQ(test_pixel(same->surface, x, y), test_pixel(font->surface, x, y)) << x << "," << y;
    font_free(same);
}

TEST(MarkerFontLoad, LoadedFontBecomesCurrentAndAFailedLoadChangesNothing)
{
    const std::string path = test_temp_dir("marker-font") + "/font.bmp";
    SDL_Surface *image = ink_image();
    ASSERT_EQ(SDL_SaveBMP(image, path.c_str()), 0);
    SDL_FreeSurface(image);

    MarkerFont *first = font_from_surface(ink_image());
    MarkerFont *loaded = font_load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(font_get_current(), loaded);
    for (int code = 32; code < 37; code++)
        EXPECT_EQ(font_char_width(loaded, code), font_char_width(first, code)) << code;
    EXPECT_EQ(font_char_width(loaded, 32), 4);

    EXPECT_EQ(font_load("/nonexistent/font.png"), nullptr);
    EXPECT_EQ(font_get_current(), loaded);
    font_set_current(first);
    EXPECT_EQ(font_get_current(), first);
    font_free(loaded);
    EXPECT_EQ(font_get_current(), first) << "freeing leaves the current font alone";

    // The first font is still whole and usable.
    SDL_Surface *dest = test_surface(20, 4, 32, BACKGROUND);
    font_put_string(dest, first, 0, 0, "!\"");
    EXPECT_EQ(red_columns(dest, 0), (std::vector<int>{0, 4}));
    SDL_FreeSurface(dest);
    font_free(first);
    font_set_current(nullptr);
}

TEST(MarkerFontLoad, AnImageWithoutPixelsMakesNoFont)
{
    // A surface of zero rows has neither a marker row nor a bottom-left pixel to read the
    // transparent colour from.
    SDL_Surface *empty = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 0, 8, 0, 0, 0, 0);
    if (!empty)
        GTEST_SKIP() << "SDL makes no surface without rows";
    font_set_current(nullptr);
    EXPECT_EQ(font_from_surface(empty), nullptr);
    EXPECT_EQ(font_get_current(), nullptr);
    // The refused image still belongs to the caller, unlike one that became a font, which these
    // tests do not free themselves.
    SDL_FreeSurface(empty);
}

}  // namespace
