// The capture tool, run as a program over short stretches of the timeline:
// stills and videos with the right shape, the same bytes every run, and no
// file under the final name when it fails or is stopped.
#include "test_support.h"

#include <SDL_image.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

static std::string capture_binary(void)
{
    return test_tool("capture/kivurel_capture");
}

static RunResult capture(std::vector<std::string> args, const std::string &workdir,
                         const std::vector<std::string> &env = {}, int signal_number = 0,
                         const RunCondition &signal_when = nullptr)
{
    args.insert(args.begin(), {capture_binary(), "--data", test_data_dir()});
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

// At the default 1280x800 every pixel of the video doubles one of the
// screen, as in a still of that size; the same command gives the same bytes.
TEST(Capture, ShortVideoIsAnMp4WithH264AndAacShowingTheFrames)
{
    std::string dir = test_temp_dir("video"), again = test_temp_dir("video-again");
    for (const std::string &workdir : {dir, again}) {
        RunResult r = capture({"--from", "6", "--to", "7", "--fps", "30", "--size", "1280x800", "-o", "clip.mp4",
                               "--stills", "6.5"}, workdir);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::vector<std::string> files = dir_entries(dir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"clip.mp4", "still-006.50.png"})) << "no temporary file is left";
    EXPECT_TRUE(test_read_file(dir + "/clip.mp4") == test_read_file(again + "/clip.mp4")) << "the video differs between runs";
    RunResult probe = test_run({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                "stream=codec_name,width,height,nb_read_frames,channels", "-of", "csv=p=0",
                                dir + "/clip.mp4"}, dir, {}, 60.0);
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_NE(probe.out.find("h264,1280,800,30"), std::string::npos) << probe.out;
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

// A frame as ffmpeg's scaler hands it to the encoder: planar YUV 4:2:0.
struct YuvFrame {
    int width, height;
    std::string bytes;
    int y(int x, int row) const { return (uint8_t)bytes[(size_t)row * width + x]; }
    int u(int x, int row) const { return (uint8_t)bytes[(size_t)width * height + (row / 2) * (width / 2) + x / 2]; }
    int v(int x, int row) const
    {
        return (uint8_t)bytes[(size_t)width * height * 5 / 4 + (row / 2) * (width / 2) + x / 2];
    }
};

// BT.709 in limited range, as the player is told the video is.
static void expected_yuv(uint32_t rgb, double *y, double *u, double *v)
{
    double r = (rgb >> 16) / 255.0, g = (rgb >> 8 & 255) / 255.0, b = (rgb & 255) / 255.0;
    double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    *y = 16.0 + 219.0 * luma;
    *u = 128.0 + 224.0 * (b - luma) / 1.8556;
    *v = 128.0 + 224.0 * (r - luma) / 1.5748;
}

// The raw frames show what is encoded: each pixel in the still's colour in
// BT.709 limited range (a swapped channel, another matrix or range, or the
// 16-bit channels widened by shifting alone, which leaves white at 231, is
// off by more than rounding), one chroma sample per screen pixel at 2x, and
// bars of video black around a picture of another shape.
TEST(Capture, RawVideoFramesHaveTheStillsColoursAndBlackBars)
{
    std::string dir = test_temp_dir("raw-video");
    RunResult r = capture({"--from", "6.5", "--to", "6.55", "--fps", "20", "--raw-video", "frame.yuv",
                           "--size", "1280x800", "--stills", "6.5"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    YuvFrame frame = {1280, 800, test_read_file(dir + "/frame.yuv")};
    ASSERT_EQ(frame.bytes.size(), 1280u * 800 * 3 / 2) << "one frame, no sound";
    SDL_Surface *still = IMG_Load((dir + "/still-006.50.png").c_str());
    ASSERT_TRUE(still);
    const double ROUNDING = 1.5;   // the scaler's fixed point, rounded
    int off = 0, white = 0;
    for (int row = 0; row < 800; row++)
        for (int x = 0; x < 1280; x++) {
            double y, u, v;
            expected_yuv(rgb_at(still, x, row), &y, &u, &v);
            white += rgb_at(still, x, row) == 0xFFFFFF;
            bool chroma_sample = x % 2 == 0 && row % 2 == 0;
            off += fabs(frame.y(x, row) - y) > ROUNDING ||
                   (chroma_sample && (fabs(frame.u(x, row) - u) > ROUNDING || fabs(frame.v(x, row) - v) > ROUNDING));
        }
    EXPECT_EQ(off, 0) << "pixels off by more than rounding";
    EXPECT_GT(white, 0) << "the logo frame has white, the hardest case of widening";
    SDL_FreeSurface(still);

    // 1920x1080: the picture at 1728x1080 between bars of 96 pixels.
    r = capture({"--from", "6.5", "--to", "6.55", "--fps", "20", "--raw-video", "wide.yuv", "--size", "1920x1080"},
                dir);
    ASSERT_EQ(r.status, 0) << r.err;
    YuvFrame wide = {1920, 1080, test_read_file(dir + "/wide.yuv")};
    ASSERT_EQ(wide.bytes.size(), 1920u * 1080 * 3 / 2);
    bool picture_seen = false;
    for (int row = 0; row < 1080; row++) {
        for (int x : {0, 95, 1824, 1919})
            ASSERT_TRUE(wide.y(x, row) == 16 && wide.u(x, row) == 128 && wide.v(x, row) == 128) << x << "," << row;
        for (int x = 96; x < 1824; x++)
            picture_seen |= wide.y(x, row) != 16;
    }
    EXPECT_TRUE(picture_seen);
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
        {"-o", "a.mp4", "--raw-video", "a.yuv"},
    };
    for (auto args : bad) {
        args.insert(args.begin(), capture_binary());
        RunResult r = test_run(args, "", {}, 30.0);
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_NE(r.err.find("Usage: kivurel_capture"), std::string::npos) << r.err;
    }
}
