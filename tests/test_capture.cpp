// The capture tool, run as a program over short stretches of the timeline:
// stills and videos with the right shape, the same bytes every run, and no
// file under the final name when it fails or is stopped.
#include "test_support.h"

#include <SDL_image.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

// Absolute, as the runs below start in directories of their own.
static std::string absolute(const std::string &path)
{
    char *full = realpath(path.c_str(), nullptr);
    std::string result = full ? full : path;
    free(full);
    return result;
}

static std::string capture_binary(void)
{
    return test_tool("capture/kivurel_capture");
}

static RunResult capture(std::vector<std::string> args, const std::string &workdir,
                         const std::vector<std::string> &env = {}, int signal_number = 0,
                         const RunCondition &signal_when = nullptr)
{
    args.insert(args.begin(), {capture_binary(), "--data", absolute(test_data_dir())});
    return test_run(args, workdir, env, 300.0, signal_number, signal_when);
}

static std::vector<std::string> dir_entries(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

static uint32_t rgb_at(SDL_Surface *s, int x, int y)
{
    uint8_t r, g, b;
    SDL_GetRGB(test_pixel(s, x, y), s->format, &r, &g, &b);
    return (uint32_t)r << 16 | g << 8 | b;
}

static bool all_black(SDL_Surface *s)
{
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            if (rgb_at(s, x, y) != 0)
                return false;
    return true;
}

TEST(Capture, StillsAreTheSameBytesEveryRunAndScaleWithBars)
{
    std::string first = test_temp_dir("stills-a"), second = test_temp_dir("stills-b");
    for (const std::string &dir : {first, second}) {
        RunResult r = capture({"--fps", "30", "--stills", "4,6.5,7.25", "--stills-dir", dir}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(dir_entries(first).size(), 3u);
    for (const char *name : {"/still-004.00.png", "/still-006.50.png", "/still-007.25.png"}) {
        std::string bytes = test_read_file(first + name);
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes, test_read_file(second + name)) << name;
    }
    SDL_Surface *before = IMG_Load((first + "/still-004.00.png").c_str());
    SDL_Surface *logo = IMG_Load((first + "/still-006.50.png").c_str());
    ASSERT_TRUE(before && logo);
    EXPECT_EQ(logo->w, 640);
    EXPECT_EQ(logo->h, 400);
    EXPECT_TRUE(all_black(before)) << "nothing is drawn before 5 s";
    EXPECT_FALSE(all_black(logo)) << "the opening logo shows at 6.5 s";

    // 1920x1080: the 16:10 picture at 1728x1080 between bars of 96 pixels.
    std::string wide = test_temp_dir("stills-wide");
    RunResult r = capture({"--fps", "30", "--stills", "6.5", "--size", "1920x1080", "--stills-dir", wide}, wide);
    ASSERT_EQ(r.status, 0) << r.err;
    SDL_Surface *scaled = IMG_Load((wide + "/still-006.50.png").c_str());
    ASSERT_TRUE(scaled);
    ASSERT_EQ(scaled->w, 1920);
    ASSERT_EQ(scaled->h, 1080);
    for (int y : {0, 539, 1079}) {
        EXPECT_EQ(rgb_at(scaled, 95, y), 0u);
        EXPECT_EQ(rgb_at(scaled, 1824, y), 0u);
    }
    struct { int x, y, source_x, source_y; } samples[] = {
        {96, 0, 0, 0}, {1823, 1079, 639, 399}, {960, 540, 320, 200}, {500, 300, 149, 111},
    };
    for (auto s : samples)
        EXPECT_EQ(rgb_at(scaled, s.x, s.y), rgb_at(logo, s.source_x, s.source_y)) << s.x << "," << s.y;
    SDL_FreeSurface(before);
    SDL_FreeSurface(logo);
    SDL_FreeSurface(scaled);
}

// Mean absolute difference per channel of two pictures of the same size.
static double mean_difference(SDL_Surface *a, SDL_Surface *b)
{
    double sum = 0.0;
    for (int y = 0; y < a->h; y++)
        for (int x = 0; x < a->w; x++) {
            uint32_t p = rgb_at(a, x, y), q = rgb_at(b, x, y);
            for (int shift : {0, 8, 16})
                sum += abs((int)((p >> shift) & 255) - (int)((q >> shift) & 255));
        }
    return sum / (3.0 * a->w * a->h);
}

TEST(Capture, ShortVideoIsAnMp4WithH264AndAacShowingTheFrames)
{
    std::string dir = test_temp_dir("video");
    RunResult r = capture({"--from", "6", "--to", "7", "--fps", "30", "--size", "320x200", "-o", "clip.mp4",
                           "--stills", "6.5"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files = dir_entries(dir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"clip.mp4", "still-006.50.png"})) << "no temporary file is left";
    RunResult probe = test_run({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                "stream=codec_name,width,height,nb_read_frames,channels", "-of", "csv=p=0",
                                dir + "/clip.mp4"}, dir, {}, 60.0);
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_NE(probe.out.find("h264,320,200,30"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("aac,2"), std::string::npos) << probe.out;

    // Frame 15 of the clip is 6.5 s: after H.264 it still shows the still's
    // picture, in its colours (swapped or mis-weighted chroma fails here).
    RunResult decode = test_run({"/usr/bin/ffmpeg", "-v", "error", "-i", dir + "/clip.mp4", "-vf",
                                 "select=eq(n\\,15)", "-frames:v", "1", dir + "/frame.png"}, dir, {}, 60.0);
    ASSERT_EQ(decode.status, 0) << decode.err;
    SDL_Surface *frame = IMG_Load((dir + "/frame.png").c_str());
    SDL_Surface *still = IMG_Load((dir + "/still-006.50.png").c_str());
    ASSERT_TRUE(frame && still);
    ASSERT_EQ(frame->w, still->w);
    ASSERT_EQ(frame->h, still->h);
    EXPECT_LT(mean_difference(frame, still), 4.0);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(still);
}

TEST(Capture, FailingOrMissingFfmpegLeavesNoFile)
{
    std::string fake = test_temp_dir("fake-ffmpeg");
    ASSERT_TRUE(test_write_file(fake + "/ffmpeg", "#!/bin/sh\nexit 1\n"));
    chmod((fake + "/ffmpeg").c_str(), 0755);
    struct { const char *path; const char *message; } cases[] = {
        {"", "ffmpeg failed with exit status 1"},
        {"/nonexistent", "ffmpeg was not found"},
    };
    for (auto c : cases) {
        std::string path = *c.path ? c.path : fake + ":" + getenv("PATH");
        std::string dir = test_temp_dir("no-video");
        RunResult r = capture({"--from", "5", "--to", "6", "--fps", "30", "--output", "out.mp4"}, dir,
                              {"PATH=" + path});
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(dir_entries(dir).empty()) << c.message;
    }
}

// The signal comes once the video's temporary file is there, so the test
// sees it removed, not merely never made.
TEST(Capture, InterruptedCaptureLeavesNoFile)
{
    std::string dir = test_temp_dir("interrupted");
    bool temporary_seen = false;
    RunResult r = capture({"--output", "whole.mp4"}, dir, {}, SIGINT, [&](const RunResult &) {
        for (const std::string &name : dir_entries(dir))
            temporary_seen |= name.rfind(".whole.mp4.", 0) == 0 && name.size() > 4 &&
                              name.compare(name.size() - 4, 4, ".tmp") == 0;
        return temporary_seen;
    });
    EXPECT_TRUE(temporary_seen);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    EXPECT_TRUE(dir_entries(dir).empty());
}

TEST(Capture, HelpAndBadOptions)
{
    RunResult help = test_run({capture_binary(), "--help"}, "", {}, 30.0);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--contact-sheet"), std::string::npos);

    std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"--fps", "0"}, {"--fps"}, {"--size", "641x400"}, {"--size", "640"},
        {"--from", "7", "--to", "6"}, {"--stills", "1,,2"}, {"--to", "-3"}, {"stray"},
    };
    for (auto args : bad) {
        args.insert(args.begin(), capture_binary());
        RunResult r = test_run(args, "", {}, 30.0);
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_NE(r.err.find("Usage: kivurel_capture"), std::string::npos) << r.err;
    }
}
