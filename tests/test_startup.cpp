// The real demo binary, headless: every way start-up can fail, and the
// signals that end a run through the normal shutdown.
#include "driver/asset_catalogue.h"
#include "driver/assets.h"
#include "driver/demo.h"
#include "test_support.h"
#include "text/marker_font.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

static RunResult run_demo(const std::string &dir, std::vector<std::string> env = {},
                          int signal_number = 0, double signal_after_s = 0)
{
    return test_run({test_binary()}, dir, env, 60.0, signal_number, signal_after_s);
}

TEST(Startup, MissingMusicFileSaysSoAndLoadsNothing)
{
    RunResult r = run_demo(test_temp_dir("empty"));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error!\nFile Not Found\n");
}

TEST(Startup, NoSoundOutputEndsSilentlyWithStatus1)
{
    RunResult r = run_demo(test_data_dir(), {"SDL_AUDIODRIVER=no-such-driver"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST(Startup, NoVideoDriverReportsSdlsReason)
{
    RunResult r = run_demo(test_data_dir(), {"SDL_VIDEODRIVER=no-such-driver"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Unable to init SDL: ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
}

TEST(Startup, MissingPictureDirectoryIsReportedOnce)
{
    std::string dir = test_temp_dir("nogfx");
    ASSERT_EQ(system(("ln -s '" + test_data_dir() + "/kivurel.mp3' '" + dir + "/kivurel.mp3'").c_str()), 0);
    RunResult r = run_demo(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error!\nThe picture directory GFX/ was not found in the working directory.\n");
}

TEST(Startup, EveryMissingPictureIsNamedWithTheReason)
{
    std::string dir = test_linked_data("data");
    std::string gfx = dir + "/GFX/";
    ASSERT_EQ(system(("rm '" + gfx + "kei7.png' '" + gfx + "parafont.png' '" + gfx + "ruohis.png'").c_str()), 0);
    std::ofstream(gfx + "ruohis.png") << "not a picture";
    RunResult r = run_demo(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Error!\n3 picture files could not be loaded:\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  GFX/kei7.png: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  GFX/ruohis.png: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  GFX/parafont.png: "), std::string::npos) << r.out;
}

TEST(Startup, SignalsEndTheDemoThroughTheNormalShutdown)
{
    for (int sig : {SIGTERM, SIGINT}) {
        RunResult r = run_demo(test_data_dir(), {}, sig, 3.0);
        EXPECT_FALSE(r.timed_out) << "signal " << sig;
        EXPECT_EQ(r.status, 0) << "signal " << sig << "\n" << r.err;
        EXPECT_EQ(r.out, "") << "signal " << sig;
    }
}

struct LoadReport {
    bool loaded;
    int surfaces;         // catalogue surfaces checked
    int mismatches;
    char first[160];      // the first mismatch, described
    bool canvases_blank;  // both work canvases, every pixel 0
    int canvas_alpha;     // the wave canvas's surface alpha
    bool font_current;
};

static void mismatch(LoadReport *r, const char *file, const char *what)
{
    if (r->mismatches++ == 0)
        snprintf(r->first, sizeof r->first, "%s: %s", file, what);
}

static bool blank(SDL_Surface *s)
{
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            if (test_pixel(s, x, y) != 0)
                return false;
    return true;
}

// Start-up's loading alone, over the build's data, checked row by row
// against the catalogue: each handle filled, with the row's size and key.
static LoadReport load_and_check(void)
{
    LoadReport r{};
    if (chdir(test_data_dir().c_str()) != 0 || SDL_Init(SDL_INIT_VIDEO) < 0 ||
        !(screen = SDL_SetVideoMode(DEMO_WIDTH, DEMO_HEIGHT, DEMO_BPP, SDL_SWSURFACE)))
        return r;
    r.loaded = load_assets();
    for (int i = 0; i < catalogue_size(); i++) {
        const CatalogueRow &row = catalogue_row(i);
        for (int frame = 0; row.handle && frame < row.count; frame++) {
            char file[64];
            catalogue_file_name(row, frame, file, sizeof file);
            SDL_Surface *s = row.handle[frame];
            r.surfaces++;
            if (!s) {
                mismatch(&r, file, "no surface");
                continue;
            }
            if (s->w != row.w || s->h != row.h)
                mismatch(&r, file, "size");
            if (((s->flags & SDL_SRCCOLORKEY) != 0) != (row.key != NO_KEY))
                mismatch(&r, file, "keyed or not");
            else if (row.key != NO_KEY && s->format->colorkey != (Uint32)row.key)
                mismatch(&r, file, "key value");
        }
    }
    r.canvases_blank = blank(stamp_canvas) && blank(wave_canvas);
    r.canvas_alpha = (wave_canvas->flags & SDL_SRCALPHA) ? wave_canvas->format->alpha : -1;
    r.font_current = label_font && font_get_current() == label_font;
    SDL_Quit();
    return r;
}

TEST(Startup, EveryCatalogueRowFillsItsHandleWithItsSizeAndKey)
{
    LoadReport failed{};
    LoadReport r = test_in_child<LoadReport>(load_and_check, failed);
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.surfaces, WAVE_FRAME_COUNT + FINALE_FRAME_COUNT + GRASS_FRAME_COUNT + 22);
    EXPECT_EQ(r.mismatches, 0) << r.first;
    EXPECT_TRUE(r.canvases_blank);
    EXPECT_EQ(r.canvas_alpha, 99);
    EXPECT_TRUE(r.font_current);
}
