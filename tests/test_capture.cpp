// The capture tool, run as a program over short stretches of the timeline:
// stills and videos with the right shape, the same bytes every run, and no
// file under the final name when it fails or is stopped; its frame hashes
// and raw sound, and the sound comparer that reads two of them.
#include "music/music.h"
#include "test_support.h"

#include <SDL_image.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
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

// FNV-1a, 64 bits, over the bytes as they are.
static uint64_t fnv1a(const std::string &bytes)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

static std::string hex16(uint64_t value)
{
    char text[17];
    snprintf(text, sizeof text, "%016llx", (unsigned long long)value);
    return text;
}

struct HashLine {
    std::string time, frame, sound;
};

static std::vector<HashLine> hash_lines(const std::string &text)
{
    std::vector<HashLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        HashLine h;
        std::istringstream fields(line);
        fields >> h.time >> h.frame >> h.sound;
        lines.push_back(h);
        EXPECT_EQ(line, h.time + " " + h.frame + " " + h.sound) << "three fields, one space apart";
        EXPECT_EQ(h.frame.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
        EXPECT_EQ(h.frame.size(), 16u) << line;
        EXPECT_EQ(h.sound.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
        EXPECT_EQ(h.sound.size(), 16u) << line;
    }
    return lines;
}

// At 7 frames per second a frame's time has no short decimal form and its
// share of the sound alternates between 3214 and 3215 stereo frames, so a
// line for the wrong frame, a time rounded otherwise or sound cut in the
// wrong place shows. Frames before 5 s are black: their hash is that of
// 640x400 zero pixels, which a hash over the pitch's padding or of another
// surface misses; the logo's frames from 5.5 s on each differ.
TEST(Capture, HashesGiveALinePerFrameOfTheStretchOverItsPixelsAndItsSound)
{
    std::string dir = test_temp_dir("hashes"), again = test_temp_dir("hashes-again");
    for (const std::string &workdir : {dir, again}) {
        RunResult r = capture({"--from", "4.5", "--to", "7", "--fps", "7", "--hashes", "h.txt", "--raw-sound",
                               "s.raw"}, workdir);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(dir_entries(dir).size(), 2u) << "no video, no temporary file";
    std::string text = test_read_file(dir + "/h.txt"), sound = test_read_file(dir + "/s.raw");
    EXPECT_EQ(text, test_read_file(again + "/h.txt"));
    EXPECT_TRUE(sound == test_read_file(again + "/s.raw"));
    std::vector<HashLine> lines = hash_lines(text);
    const int first = 32, last = 48;   // 4.5 s and 7 s at 7 fps: frames 31.5 (rounded up) to 49
    ASSERT_EQ(lines.size(), (size_t)(last - first + 1));

    std::string black_frame(640 * 400 * 2, '\0');
    size_t offset = 0, black = 0;
    std::vector<std::string> logo_hashes;
    for (int k = first; k <= last; k++) {
        const HashLine &line = lines[k - first];
        char time[32];
        snprintf(time, sizeof time, "%.3f", k / 7.0);
        EXPECT_EQ(line.time, time);
        // Frame k's sound: from round(k x rate / fps) to round((k + 1) x rate / fps).
        size_t samples = (size_t)(llround((k + 1) * MUSIC_MIX_RATE / 7.0) - llround(k * MUSIC_MIX_RATE / 7.0));
        ASSERT_LE(offset + samples * 4, sound.size());
        EXPECT_EQ(line.sound, hex16(fnv1a(sound.substr(offset, samples * 4)))) << time;
        offset += samples * 4;
        if (k / 7.0 < 5.0) {
            EXPECT_EQ(line.frame, hex16(fnv1a(black_frame))) << time;
            black++;
        } else if (k / 7.0 > 5.5) {
            logo_hashes.push_back(line.frame);
        }
    }
    EXPECT_EQ(offset, sound.size()) << "the raw sound is the stretch's";
    EXPECT_NE(sound.find_first_not_of('\0'), std::string::npos) << "the music plays";
    EXPECT_EQ(black, 3u);
    ASSERT_EQ(logo_hashes.size(), 10u);
    std::sort(logo_hashes.begin(), logo_hashes.end());
    EXPECT_EQ(std::unique(logo_hashes.begin(), logo_hashes.end()), logo_hashes.end()) << "the logo's frames differ";
}

// Two raw sounds as the checks compare them: equal, or within the one step
// the libraries round apart, passes; anything more fails, with the largest
// difference counted in full (32767 against -32768 is 65535 steps).
TEST(SoundDiff, PassesOnlyWithinOneStepAndTheSameLength)
{
    const std::vector<int16_t> base = {0, 1, -1, 32767, -32768, 1000, -1000, 7};
    auto changed = [&](std::vector<std::pair<size_t, int16_t>> changes, int drop = 0) {
        std::vector<int16_t> samples = base;
        for (auto c : changes)
            samples[c.first] = c.second;
        samples.resize(samples.size() - drop);
        return samples;
    };
    struct {
        const char *name;
        std::vector<int16_t> other;
        int status;
        const char *output;
    } cases[] = {
        {"same", base, 0, "8 samples, 0 differ, largest difference 0 steps\n"},
        {"one step each way", changed({{1, 2}, {2, -2}, {6, -999}}), 0,
         "8 samples, 3 differ, largest difference 1 steps\n"},
        {"two steps", changed({{5, 1002}}), 1, "8 samples, 1 differ, largest difference 2 steps\n"},
        {"extremes swapped", changed({{3, -32768}, {4, 32767}}), 1,
         "8 samples, 2 differ, largest difference 65535 steps\n"},
        {"shorter", changed({}, 2), 1, "6 samples, 0 differ, largest difference 0 steps\n"},
    };
    std::string dir = test_temp_dir("sound-diff");
    auto write = [&](const std::string &name, const std::vector<int16_t> &samples) {
        std::string bytes;
        for (int16_t sample : samples)
            bytes += {(char)((uint16_t)sample & 0xFF), (char)((uint16_t)sample >> 8)};
        EXPECT_TRUE(test_write_file(dir + "/" + name, bytes));
        return dir + "/" + name;
    };
    std::string a = write("a.raw", base);
    std::string tool = test_tool("sound_diff/kivurel_sound_diff");
    for (auto c : cases) {
        RunResult r = test_run({tool, a, write("b.raw", c.other)}, dir, {}, 30.0);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.out << r.err;
        EXPECT_NE(r.out.find(c.output), std::string::npos) << c.name << ": " << r.out;
    }
    EXPECT_NE(test_run({tool, a, dir + "/b.raw"}, dir, {}, 30.0).out.find("the lengths differ"), std::string::npos);

    ASSERT_TRUE(test_write_file(dir + "/odd.raw", std::string("abc")));
    std::vector<std::vector<std::string>> unusable = {
        {a}, {a, a, a}, {a, dir + "/missing.raw"}, {a, dir + "/odd.raw"}, {a, dir},
    };
    for (auto args : unusable) {
        args.insert(args.begin(), tool);
        RunResult r = test_run(args, dir, {}, 30.0);
        EXPECT_EQ(r.status, 2) << args.back() << ": " << r.out;
        EXPECT_NE(r.err.find("kivurel_sound_diff: "), std::string::npos) << r.err;
    }
}

// Stand-ins for an ffmpeg that refuses an option, dies, stops reading, hangs
// at once or once it has read everything, and for none at all: each ends the
// capture with status 1, its line and no file. The one that hangs at once
// leaves a partial video first, which must go too.
TEST(Capture, FfmpegThatFailsHangsOrIsMissingLeavesNoFile)
{
    const std::string idle = "ffmpeg took no input and wrote nothing for 2 s while ";
    struct { const char *name, *script; std::string message; } cases[] = {
        {"refuses an option", "echo \"Unrecognized option 'nofind_stream_info'.\" >&2\nexit 8\n",
         "ffmpeg failed with exit status 8 while encoding the video; no video written"},
        {"dies at once", "kill -KILL $$\n", "ffmpeg was killed by signal 9 while encoding the video"},
        {"hangs at once", "for output; do :; done\necho partial > \"$output\"\nsleep infinity\n",
         idle + "encoding the video; stopped it, no video written"},
        {"stops reading and hangs", "exec 0<&- 3<&-\nsleep infinity\n", idle + "encoding the video"},
        {"hangs once it has read everything", "cat <&3 > /dev/null &\ncat > /dev/null\nwait\nsleep infinity\n",
         idle + "finishing the video"},
        {"missing", nullptr, "ffmpeg was not found"},
    };
    for (auto c : cases) {
        std::string fake = test_temp_dir("fake-ffmpeg"), path = "/nonexistent";
        if (c.script) {
            ASSERT_TRUE(test_write_file(fake + "/ffmpeg", std::string("#!/bin/sh\n") + c.script));
            chmod((fake + "/ffmpeg").c_str(), 0755);
            path = fake + ":" + getenv("PATH");
        }
        std::string dir = test_temp_dir("no-video");
        RunResult r = capture({"--from", "5", "--to", "6", "--fps", "30", "--output", "out.mp4",
                               "--ffmpeg-timeout", "2"}, dir, {"PATH=" + path});
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("kivurel_capture: " + c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(dir_entries(dir).empty()) << c.name;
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
    EXPECT_NE(help.out.find("--hashes FILE"), std::string::npos);
    EXPECT_NE(help.out.find("--ffmpeg-timeout S"), std::string::npos);
    EXPECT_NE(help.out.find("s16le stereo at " + std::to_string(MUSIC_MIX_RATE) + " Hz"), std::string::npos)
        << help.out;

    std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"--fps", "0"}, {"--fps"}, {"--size", "641x400"}, {"--size", "640"},
        {"--from", "7", "--to", "6"}, {"--stills", "1,,2"}, {"--to", "-3"}, {"stray"},
        {"-o", "a.mp4", "--raw-video", "a.yuv"}, {"--ffmpeg-timeout", "0"}, {"--ffmpeg-timeout", "soon"},
    };
    for (auto args : bad) {
        args.insert(args.begin(), capture_binary());
        RunResult r = test_run(args, "", {}, 30.0);
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_NE(r.err.find("Usage: kivurel_capture"), std::string::npos) << r.err;
    }
}
