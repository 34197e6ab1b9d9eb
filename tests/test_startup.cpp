// The real demo binary, headless: every way start-up can fail, and the
// signals that end a run through the normal shutdown.
#include "assets/asset_catalogue.h"
#include "assets/asset_handles.h"
#include "driver/asset_loader.h"
#include "driver/demo.h"
#include "driver/heap.h"
#include "driver/picture_queue.h"
#include "display/display_library.h"
#include "scenes/starfield.h"
#include "test_support.h"
#include "text/marker_font.h"

#include <SDL_image.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pthread.h>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>

static RunResult run_demo(const std::string &dir, std::vector<std::string> env = {},
                          int signal_number = 0, const RunCondition &signal_when = nullptr)
{
    return test_run({test_binary()}, dir, env, 60.0, signal_number, signal_when);
}

TEST(Startup, MissingMusicFileSaysSoAndLoadsNothing)
{
    RunResult r = run_demo(test_temp_dir("empty"));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error!\nFile Not Found\n");
}

// Standard output stays empty; standard error ends with one line of ours,
// whichever way the output fails: a driver that does not exist, or one that
// cannot open. SDL's reason inside the line is SDL's wording, which changes
// between versions (2.32 adds the system's reason to a file it cannot open):
// any text but none.
TEST(Startup, NoSoundOutputLeavesStandardOutputEmptyAndSaysWhyOnStandardError)
{
    const std::regex ours_last("(?:^|\n)(kivurel: no sound output could be opened \\([^\n]+\\); check that the sound "
                               "server or sound device works, or set SDL_AUDIODRIVER=dummy to watch without sound\n)$");
    const std::vector<std::string> cases[] = {
        {"SDL_AUDIODRIVER=no-such-driver"},
        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/nonexistent/kivurel.raw"},
    };
    for (const auto &env : cases) {
        RunResult r = run_demo(test_data_dir(), env);
        EXPECT_EQ(r.status, 1) << env[0];
        EXPECT_EQ(r.out, "") << env[0];
        std::smatch line;
        ASSERT_TRUE(std::regex_search(r.err, line, ours_last)) << env[0] << ", standard error:\n" << r.err;
        EXPECT_EQ(r.err.find("kivurel: "), (size_t)line.position(1)) << "one line of ours only:\n" << r.err;
    }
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
    std::filesystem::create_symlink(test_data_dir() + "/kivurel.mp3", dir + "/kivurel.mp3");
    RunResult r = run_demo(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error!\nThe picture directory GFX/ was not found in the working directory.\n");
}

TEST(Startup, EveryMissingPictureIsNamedWithTheReason)
{
    std::string dir = test_linked_data("data");
    std::string gfx = dir + "/GFX/";
    for (const char *name : {"kei7.png", "parafont.png", "ruohis.png"})
        ASSERT_TRUE(std::filesystem::remove(gfx + name)) << name;
    ASSERT_TRUE(test_write_file(gfx + "ruohis.png", "not a picture"));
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
        RunResult r = run_demo(test_data_dir(), {}, sig, test_after_seconds(3.0));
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

// The surfaces the catalogue's rows fill: every frame of every row with a
// handle, each handle once. A handle two rows claim counts once, so it
// shows against a count of the rows' frames.
static int catalogue_surfaces(void)
{
    std::set<SDL_Surface **> handles;
    for (int i = 0; i < catalogue_size(); i++) {
        const CatalogueRow &row = catalogue_row(i);
        for (int frame = 0; row.handle && frame < row.count; frame++)
            handles.insert(row.handle + frame);
    }
    return (int)handles.size();
}

// What loading needs: the build's data as working directory, and a screen.
static bool open_video_in_data_dir(void)
{
    return chdir(test_data_dir().c_str()) == 0 && SDL_Init(SDL_INIT_VIDEO) == 0 &&
           (screen = SDL_SetVideoMode(DEMO_WIDTH, DEMO_HEIGHT, DEMO_BPP, SDL_SWSURFACE)) != nullptr;
}

// Start-up's loading alone, over the build's data, checked row by row
// against the catalogue: each handle filled, with the row's size and key.
static LoadReport load_and_check(void)
{
    LoadReport r{};
    if (!open_video_in_data_dir())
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
    EXPECT_EQ(r.surfaces, catalogue_surfaces());
    EXPECT_EQ(r.mismatches, 0) << r.first;
    EXPECT_TRUE(r.canvases_blank);
    EXPECT_EQ(r.canvas_alpha, 99);
    EXPECT_TRUE(r.font_current);
}

// Broken pictures, the catalogue's first and last among them, each named
// once in catalogue order with the loader's own reason, whether the files
// are decoded on every core or on one.
TEST(Startup, BrokenPicturesAreNamedInCatalogueOrderOnAnyNumberOfCores)
{
    std::vector<std::string> paths = asset_file_paths();
    ASSERT_EQ(paths.front(), "GFX/kei0.png");
    ASSERT_EQ(paths.back(), "GFX/parafont.png");
    const struct {
        const char *path;
        const char *make;  // shell command run in the working directory, the link removed first
    } broken[] = {
        {"GFX/parafont.png", "head -c 999 \"$DATA/GFX/parafont.png\" > GFX/parafont.png"},
        {"GFX/ein.png", "mkfifo GFX/ein.png"},
        {"GFX/god.png", "head -c 100 \"$DATA/GFX/god.png\" > GFX/god.png"},
        {"GFX/ruo4.png", ": > GFX/ruo4.png"},
        {"GFX/kei0.png", "head -c 2000 \"$DATA/GFX/kei0.png\" > GFX/kei0.png"},
        {"GFX/credit.png", "mkdir GFX/credit.png"},
    };
    std::string dir = test_linked_data("broken");
    for (const auto &b : broken) {
        ASSERT_TRUE(std::filesystem::remove(dir + "/" + b.path)) << b.path;
        RunResult made = test_shell(dir, b.make);
        ASSERT_EQ(made.status, 0) << b.make << ": " << made.err;
    }
    // What this process's own loader says of each, in catalogue order.
    std::string expected = "Error!\n" + std::to_string(std::size(broken)) + " picture files could not be loaded:\n";
    std::set<std::string> named;
    for (const std::string &path : paths) {
        bool is_broken = std::any_of(std::begin(broken), std::end(broken), [&](const auto &b) { return path == b.path; });
        if (!is_broken || !named.insert(path).second)
            continue;
        std::string full = dir + "/" + path;
        const char *reason = picture_not_a_file(full.c_str());
        SDL_Surface *image = reason ? nullptr : IMG_Load(full.c_str());
        ASSERT_EQ(image, nullptr) << path;
        expected += "  " + path + ": " + (reason ? reason : IMG_GetError()) + "\n";
    }
    for (std::vector<std::string> cores : {std::vector<std::string>{}, std::vector<std::string>{"/usr/bin/taskset", "-c", "0"}}) {
        std::vector<std::string> argv = cores;
        argv.push_back(test_binary());
        RunResult r = test_run(argv, dir, {}, 60.0);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, expected) << (cores.empty() ? "every core" : "one core");
    }
    std::filesystem::remove_all(dir);
}

TEST(Startup, OneCoreStillStartsAndPlays)
{
    RunResult r = test_run({"/usr/bin/taskset", "-c", "0", test_binary()}, test_data_dir(), {}, 60.0, SIGTERM, test_after_seconds(4.0));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

// Every rand() of this test program passes through here on its way to the
// C library's: the program's own definition is the one its code links to.
struct RandWatch {
    bool on;
    int calls;
    int off_main_thread;
    int out_of_place;  // not after the last finale frame and before the first grass frame
};
static RandWatch rand_watch;
static pthread_t rand_main_thread;

extern "C" int rand(void) noexcept
{
    static int (*library_rand)(void) = (int (*)(void))dlsym(RTLD_NEXT, "rand");
    if (rand_watch.on) {
        rand_watch.calls++;
        rand_watch.off_main_thread += !pthread_equal(pthread_self(), rand_main_thread);
        rand_watch.out_of_place += !finale_frames[FINALE_FRAME_COUNT - 1] || grass_frames[0];
    }
    return library_rand();
}

struct SeedingReport {
    bool loaded;
    RandWatch watch;
    bool stars_as_first_draws;  // the generator's default sequence, star by star
};

static SeedingReport load_watching_rand(void)
{
    SeedingReport r{};
    if (!open_video_in_data_dir())
        return r;
    srand(1);  // the sequence of a generator never seeded
    rand_main_thread = pthread_self();
    rand_watch.on = true;
    r.loaded = load_assets();
    rand_watch.on = false;
    r.watch = rand_watch;
    srand(1);
    r.stars_as_first_draws = true;
    for (int k = 0; k < STAR_COUNT; k++) {
        Star expected;
        reset_star(&expected, k + 1);
        r.stars_as_first_draws &= memcmp(&expected, &stars[k], sizeof expected) == 0;
    }
    SDL_Quit();
    return r;
}

TEST(Startup, StarSeedingDrawsOnTheMainThreadBetweenTheFinaleAndGrassFrames)
{
    SeedingReport failed{};
    SeedingReport r = test_in_child<SeedingReport>(load_watching_rand, failed);
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.watch.calls, 2 * STAR_COUNT);
    EXPECT_EQ(r.watch.off_main_thread, 0);
    EXPECT_EQ(r.watch.out_of_place, 0);
    EXPECT_TRUE(r.stars_as_first_draws);
}

// The queue on its own: each take gets its own decode of its file, in any
// order of taking, with any number of workers (none: the takes decode).
TEST(PictureQueue, EachTakeGetsItsOwnDecodeWithAnyNumberOfWorkers)
{
    std::string gfx = test_data_dir() + "/GFX/";
    std::string missing = gfx + "no-such-picture.png";
    std::vector<std::string> paths = {gfx + "god.png", gfx + "tun1.png", gfx + "god.png", missing, gfx + "kei7.png"};
    // The reason is the image loader's own, whichever thread decoded: what
    // this thread's loader says of the file, in SDL's wording of the day.
    ASSERT_EQ(IMG_Load(missing.c_str()), nullptr);
    const std::string loaders_reason = IMG_GetError();
    ASSERT_NE(loaders_reason, "");
    for (int workers : {0, 1, 3}) {
        SCOPED_TRACE(workers);
        SDL_ClearError();  // this thread's last error cannot pass for the reason
        picture_queue_start(paths, workers);
        std::string reason;
        SDL_Surface *tunnel = picture_queue_take(paths[1].c_str(), &reason);
        SDL_Surface *first = picture_queue_take(paths[0].c_str(), &reason);
        SDL_Surface *second = picture_queue_take(paths[0].c_str(), &reason);
        SDL_Surface *none = picture_queue_take(missing.c_str(), &reason);
        EXPECT_EQ(reason, loaders_reason);
        SDL_Surface *unqueued = picture_queue_take((gfx + "orava.png").c_str(), &reason);
        picture_queue_stop();  // kei7.png was never taken: freed here
        ASSERT_TRUE(tunnel && first && second && unqueued);
        EXPECT_EQ(none, nullptr);
        EXPECT_NE(first, second);
        EXPECT_EQ(first->w, 640);
        EXPECT_EQ(first->format->BitsPerPixel, second->format->BitsPerPixel);
        EXPECT_EQ(memcmp(first->pixels, second->pixels, (size_t)first->pitch * first->h), 0);
        EXPECT_EQ(tunnel->format->BitsPerPixel, 8);
        EXPECT_EQ(unqueued->w, 300);
        for (SDL_Surface *s : {tunnel, first, second, unqueued})
            SDL_FreeSurface(s);
    }
}

// The sound device opens while workers decode, and SDL's lazily worked-out
// state must be whole by then. One start-up in ten once failed here; many
// start-ups, each in a process of its own, catch it.
TEST(Startup, SoundOpensWhilePicturesDecodeEveryTime)
{
    const int STARTS = 30;
    int failed = 0;
    for (int i = 0; i < STARTS; i++) {
        int status = test_in_child<int>(
            [] {
                if (chdir(test_data_dir().c_str()) != 0)
                    return -1;
                int s = demo_startup();
                if (s == 0)
                    demo_shutdown();
                return s;
            },
            -1);
        failed += status != 0;
    }
    EXPECT_EQ(failed, 0) << "of " << STARTS << " start-ups";
}

// The mappings advised for huge pages (their flags in /proc/self/smaps
// include "hg"), as [start, end) address pairs; `outside_heap` counts those
// that are not the heap's.
static std::vector<std::pair<uintptr_t, uintptr_t>> huge_page_mappings(int *outside_heap)
{
    std::vector<std::pair<uintptr_t, uintptr_t>> advised;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    unsigned long lo, hi, start = 0, end = 0;
    bool heap = false;
    *outside_heap = 0;
    while (std::getline(smaps, line)) {
        if (sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2) {
            start = lo;
            end = hi;
            heap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
        } else if (line.compare(0, 8, "VmFlags:") == 0 && line.find(" hg") != std::string::npos) {
            advised.push_back({start, end});
            *outside_heap += !heap;
        }
    }
    return advised;
}

static bool advised_for_huge_pages(const void *address,
                                   const std::vector<std::pair<uintptr_t, uintptr_t>> &advised)
{
    uintptr_t at = (uintptr_t)address;
    for (const auto &mapping : advised)
        if (mapping.first <= at && at < mapping.second)
            return true;
    return false;
}

// SDL's own threads send no events once the demo has started: the audio
// device events, the only ones they send, are ignored by SDL 2. sdl12-compat
// and SDL 2 take their two event locks in both orders, which only one thread
// may do.
TEST(Startup, SdlsOwnThreadsSendNoEvents)
{
    struct States {
        int started, added, removed;
    };
    States r = test_in_child<States>(
        [] {
            States states{-1, -1, -1};
            auto event_state = (uint8_t (*)(uint32_t, int))display_sdl2_function("SDL_EventState");
            if (!event_state || chdir(test_data_dir().c_str()) != 0 || (states.started = demo_startup()) != 0)
                return states;
            states.added = event_state(0x1100, SDL_QUERY);
            states.removed = event_state(0x1101, SDL_QUERY);
            demo_shutdown();
            return states;
        },
        States{-1, -1, -1});
    ASSERT_EQ(r.started, 0) << "SDL 2 under sdl12-compat is needed";
    EXPECT_EQ(r.added, SDL_IGNORE);
    EXPECT_EQ(r.removed, SDL_IGNORE);
}

struct HugePageReport {
    int started;  // demo_startup's status
    int pictures;
    int not_advised;
    int advised_outside_heap;  // mappings
    char first[64];
};

// The pictures are first written as they decode; in memory advised for huge
// pages that costs a fault per 2 MiB, not per 4 KiB. The advice stays on the
// heap: nothing below its first page is advised.
TEST(Startup, PicturesDecodeIntoMemoryAdvisedForHugePages)
{
    if (!heap_huge_pages_available())
        GTEST_SKIP() << "no huge-page heap here: a sanitizer's allocator, another C library, "
                        "or a kernel without transparent huge pages";
    HugePageReport failed{-1, 0, 0, -1, ""};
    HugePageReport r = test_in_child<HugePageReport>(
        [] {
            HugePageReport report{-1, 0, 0, -1, ""};
            if (chdir(test_data_dir().c_str()) != 0 || (report.started = demo_startup()) != 0)
                return report;
            auto advised = huge_page_mappings(&report.advised_outside_heap);
            for (int i = 0; i < catalogue_size(); i++) {
                const CatalogueRow &row = catalogue_row(i);
                for (int frame = 0; row.handle && frame < row.count; frame++, report.pictures++) {
                    if (advised_for_huge_pages(row.handle[frame]->pixels, advised))
                        continue;
                    if (report.not_advised++ == 0)
                        catalogue_file_name(row, frame, report.first, sizeof report.first);
                }
            }
            demo_shutdown();
            return report;
        },
        failed);
    ASSERT_EQ(r.started, 0);
    EXPECT_EQ(r.pictures, catalogue_surfaces());
    EXPECT_EQ(r.not_advised, 0) << "of " << r.pictures << ", the first " << r.first;
    EXPECT_EQ(r.advised_outside_heap, 0);
}
