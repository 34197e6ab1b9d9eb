// The generated picture set: every file of the catalogue is there, has its
// size, a pixel format that fits its colour key and no alpha channel; the
// fonts are laid out where their loaders look; the generator is
// deterministic.
#include "assets/asset_catalogue.h"
#include "assets/asset_handles.h"
#include "scenes/credits_roll.h"
#include "scenes/scroller.h"
#include "test_support.h"
#include "text/grid_font.h"
#include "text/marker_font.h"
#include <SDL_image.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

// What one picture file must satisfy. The inside coordinates stay -1 for a kind that has no row in
// SUBJECTS, and the check for a visible pixel is then left out.
struct Expected {
    std::string name;
    int w, h;
    int key;  // NO_KEY: opaque
    int inside_x, inside_y;  // a pixel that must show (keyed pictures)
    bool fully_shown;  // keyed, but drawn without any transparent pixel
};

// Where each keyed picture's subject shows for sure.
struct Subject {
    PictureKind kind;
    int x, y;
};
// One point serves every frame of its kind, so it must lie on the subject in all of them.
const Subject SUBJECTS[] = {
    {PICTURE_GRID_FONT, 16 + 4, 4},  // ink of "A"
    {PICTURE_PORTRAIT, 237, 160},
    {PICTURE_TITLE_CARD, 320, 200},
    {PICTURE_BAR_HORIZONTAL, 320, 60},
    {PICTURE_BAR_VERTICAL, 60, 200},
    {PICTURE_TUNNEL, 320, 200},
    {PICTURE_DUCK, 150, 170},
    {PICTURE_SQUIRREL, 180, 180},
    {PICTURE_GRASS_SPRITE, 121, 399},
};

// Every picture file from the catalogue but the label font (tested below),
// each once.
std::vector<Expected> catalogue(void)
{
    std::vector<Expected> list;
    for (int i = 0; i < catalogue_size(); i++) {
        const CatalogueRow &row = catalogue_row(i);
        if (row.kind == PICTURE_WORK_CANVAS || row.kind == PICTURE_LABEL_FONT)
            continue;
        int x = -1, y = -1;
        for (const Subject &subject : SUBJECTS)
            if (subject.kind == row.kind)
                x = subject.x, y = subject.y;
        for (int frame = 0; frame < row.count; frame++) {
            char name[64];
            catalogue_file_name(row, frame, name, sizeof name);
            // Only the tunnel is marked as fully shown; its pictures must hold no pixel of the key
            // colour, the opposite of what other keyed pictures need.
            list.push_back({name, row.w, row.h, row.key, x, y, row.kind == PICTURE_TUNNEL});
        }
    }
    return list;
}

// The file that fills `handle`: "ruohis.png".
std::string file_of(SDL_Surface **handle)
{
    int frame = 0;
    // The row is used without a null test, so `handle` must be one that the catalogue fills.
    const CatalogueRow *row = catalogue_row_of(handle, &frame);
    char name[64];
    catalogue_file_name(*row, frame, name, sizeof name);
    return name;
}

std::string label_font_file(void) { return catalogue_row_of_kind(PICTURE_LABEL_FONT)->name; }

std::string gfx(const std::string &name) { return test_data_dir() + "/GFX/" + name; }

SDL_Surface *load(const std::string &name)
{
    // A failed load is recorded but does not end the test, so callers check for null before they
    // touch the surface, and free it afterwards.
    SDL_Surface *s = IMG_Load(gfx(name).c_str());
    EXPECT_NE(s, nullptr) << name << ": " << IMG_GetError();
    return s;
}

// Counts pixels equal to `raw` and the number of distinct values.
void census(SDL_Surface *s, uint32_t raw, long *equal, size_t *distinct)
{
    std::set<uint32_t> values;
    *equal = 0;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) {
            uint32_t p = test_pixel(s, x, y);
            *equal += p == raw;
            // The set stops growing at 4096 values, which bounds the work for true-colour
            // pictures; the count is exact below that, and the caller only asks for 8.
            if (values.size() < 4096)
                values.insert(p);
        }
    *distinct = values.size();
}

}  // namespace

TEST(Pictures, EveryCatalogueFileLoadsWithItsSizeAndAFittingFormat)
{
    for (const Expected &e : catalogue()) {
        SCOPED_TRACE(e.name);
        SDL_Surface *s = load(e.name);
        // Goes on to the next file, so one run reports each picture that fails to load.
        if (!s)
            continue;
        EXPECT_EQ(s->w, e.w);
        EXPECT_EQ(s->h, e.h);
        EXPECT_EQ(s->format->Amask, 0u) << "an alpha channel would make SDL blend by it";
        long keyed = 0;
        size_t distinct = 0;
        census(s, e.key == NO_KEY ? 0 : uint32_t(e.key), &keyed, &distinct);
        EXPECT_GE(distinct, 8u) << "a picture, not a flat fill";
        if (e.key > 0) {
            EXPECT_EQ(s->format->BitsPerPixel, 8) << "a key above 0 is a palette index";
        }
        // Tested before the key, because a fully shown picture has one too and would fail the
        // demand for transparent pixels below.
        if (e.fully_shown) {
            EXPECT_EQ(keyed, 0) << "no pixel may fall through the key";
        } else if (e.key != NO_KEY) {
            EXPECT_GT(keyed, 0) << "the key marks the transparent area";
            EXPECT_LT(keyed, long(s->w) * s->h) << "something must show";
            EXPECT_EQ(test_pixel(s, 0, 0), uint32_t(e.key)) << "the top-left corner is background";
            if (e.inside_x >= 0) {
                EXPECT_NE(test_pixel(s, e.inside_x, e.inside_y), uint32_t(e.key)) << "the subject shows";
            }
        }
        // Key 0 can be palette index 0 or, without a palette, the raw value of black. Only the
        // indexed form needs its entry looked up; the sum is 0 just when all three channels are.
        if (e.key == 0 && s->format->BitsPerPixel == 8) {
            SDL_Color c = s->format->palette->colors[0];
            EXPECT_EQ(c.r + c.g + c.b, 0) << "index 0 is the black of the transparent area";
        }
        SDL_FreeSurface(s);
    }
}

TEST(Pictures, WaveBackdropIsTrueColourForTheWorkCanvases)
{
    SDL_Surface *s = load(file_of(&wave_backdrop));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format->BitsPerPixel, 24);
    SDL_FreeSurface(s);
}

// The grass tuft is stamped onto a work canvas whose key is black: a black
// blade pixel would turn into a hole there.
TEST(Pictures, GrassTuftShowsNoBlackThroughItsKey)
{
    SDL_Surface *s = load(file_of(&grass_sprite));
    ASSERT_NE(s, nullptr);
    long shown = 0, black = 0;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) {
            uint32_t p = test_pixel(s, x, y);
            // The transparent pixels, value 133, are left out; the black test concerns only those
            // that get stamped.
            if (p == 133)
                continue;
            uint8_t r, g, b;
            SDL_GetRGB(p, s->format, &r, &g, &b);
            shown++;
            black += (r | g | b) == 0;
        }
    // Guards the next check, which would pass by itself if nothing showed.
    EXPECT_GT(shown, 10000);
    EXPECT_EQ(black, 0);
    SDL_FreeSurface(s);
}

TEST(Pictures, WaveFramesDrawOnBlackInsideTheWindowCut)
{
    for (int i = 0; i < WAVE_FRAME_COUNT; i++) {
        SDL_Surface *s = load(file_of(&wave_frames[i]));
        ASSERT_NE(s, nullptr);
        int black = 0, lit = 0;
        // Every second pixel both ways of a 200 by 170 window gives 100 * 85 = 8500 samples, of
        // which over 1000 must be lit and over 1000 black.
        for (int y = 115; y < 285; y += 2)
            for (int x = 220; x < 420; x += 2) {
                uint8_t r, g, b;
                SDL_GetRGB(test_pixel(s, x, y), s->format, &r, &g, &b);
                (r | g | b) ? lit++ : black++;
            }
        EXPECT_GT(lit, 1000) << "frame " << i;
        EXPECT_GT(black, 1000) << "frame " << i;
        int lit_edge = 0;  // nothing is cut off by the window's straight edges
        // The corner pixel stands for the background value. The window's outermost columns are 220
        // and 419 and its outermost rows 115 and 284, one less than the loop bounds, so a lit
        // pixel there would mean a shape running into the cut.
        for (int x = 220; x < 420; x++)
            lit_edge += test_pixel(s, x, 115) != test_pixel(s, 0, 0) || test_pixel(s, x, 284) != test_pixel(s, 0, 0);
        for (int y = 115; y < 285; y++)
            lit_edge += test_pixel(s, 220, y) != test_pixel(s, 0, 0) || test_pixel(s, 419, y) != test_pixel(s, 0, 0);
        EXPECT_EQ(lit_edge, 0) << "frame " << i;
        SDL_FreeSurface(s);
    }
}

TEST(Pictures, GridFontHasInkInEveryCellTheTextsUseAndNoneInTheSpace)
{
    SDL_Surface *sheet = load(file_of(&grid_font_image));
    ASSERT_NE(sheet, nullptr);
    std::string used = "GORVEX SUXXX";
    for (int k = 0; k < SCROLL_LINE_COUNT; k++)
        used += scroll_texts[k];
    std::set<unsigned char> codes;
    // Small letters share the cells of the capitals: 'g', 103, becomes 'G', 71. The set leaves one
    // entry per character, and unsigned char keeps codes above 127 positive.
    for (unsigned char c : used)
        codes.insert(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (unsigned char code : codes) {
        int column, row;
        // Ends the test for a code without a cell, since column and row may then hold nothing
        // usable.
        ASSERT_TRUE(grid_cell(code, &column, &row)) << "no cell for " << code;
        int ink = 0;
        // Cells are 16 by 16 pixels side by side, so column 1 of row 0 covers x 16 to 31; any
        // value but 0 is ink.
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                ink += test_pixel(sheet, column * 16 + x, row * 16 + y) != 0;
        if (code == ' ') {
            EXPECT_EQ(ink, 0);
        } else {
            EXPECT_GT(ink, 8) << "character '" << code << "'";
        }
    }
    SDL_FreeSurface(sheet);
}

TEST(Pictures, LabelFontHasOneGlyphPerPrintableCodeAndFitsTheBar)
{
    MarkerFont *font = font_load(gfx(label_font_file()).c_str());
    ASSERT_NE(font, nullptr);
    for (int code = 33; code <= 126; code++)
        EXPECT_GT(font->glyphs[code].w, 2) << "code " << code;
    // Codes 33 to 126 take 94 runs; a stray marker gap inside a glyph would add a run, shift the
    // later codes and fill 127.
    EXPECT_EQ(font->glyphs[127].w, 0) << "exactly 94 runs";
    EXPECT_GT(font->glyphs[32].w, 3) << "the space takes the width of '!'";
    EXPECT_GE(font_height(font), 24);
    EXPECT_LE(font_height(font), 40);
    // Every credit label ends before the vertical bar it is printed beside.
    for (const CreditRow &row : CREDIT_ROWS)
        EXPECT_LT(CREDITS_LABEL_X + font_text_width(font, row.label), CREDITS_VBAR_X) << row.label;
    // The bottom-left pixel (the transparent colour) is the background of the glyph area.
    uint32_t key = test_pixel(font->surface, 0, font->height - 1);
    EXPECT_EQ(test_pixel(font->surface, font->surface->w - 1, font->height - 1), key);
    font_free(font);
}

TEST(Pictures, GeneratorWritesTheSameBytesEveryRun)
{
    std::string generator = test_tool("pictures/kivurel_pictures");
    std::string dir = test_temp_dir("pictures_again");
    const std::vector<std::string> names = {file_of(&grid_font_image), label_font_file(), file_of(&grass_sprite),
                                            file_of(&wave_frames[7]), file_of(&wave_backdrop)};
    std::string list;
    for (const std::string &n : names)
        list += (list.empty() ? "" : ",") + n;
    RunResult run = test_run({generator, "--only", list, dir}, dir, {}, 120);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string &n : names) {
        std::string again = test_read_file(dir + "/" + n);
        // Without this, two empty reads would compare equal and pass.
        EXPECT_FALSE(again.empty()) << n;
        // Compared inside EXPECT_TRUE, so that a difference does not print whole binary files into
        // the log.
        EXPECT_TRUE(again == test_read_file(gfx(n))) << n << " differs from the build's copy";
    }
}
