// The comparison of two releases' art: kivurel_sound_diff --encodings, which
// judges two MP3 encodings of one track by their signal-to-noise ratio, and
// tests/check_art_releases.sh, which compares two data directories picture
// by picture and the music as the demo mixes it.
#include "music/music.h"
#include "test_support.h"
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

const int SECOND = 2 * MUSIC_MIX_RATE;   // samples of a stereo second

// `seconds` of a 440 Hz tone at a third of full scale, both sides.
std::vector<int16_t> tone(int seconds)
{
    std::vector<int16_t> samples((size_t)seconds * SECOND);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = (int16_t)lround(10000 * sin(2 * M_PI * 440.0 * (double)(i / 2) / MUSIC_MIX_RATE));
    return samples;
}

// `samples` with `noise` steps of alternating sign added in second `second`.
std::vector<int16_t> noisy_second(std::vector<int16_t> samples, int second, int noise)
{
    for (size_t i = (size_t)second * SECOND; i < (size_t)(second + 1) * SECOND; i++)
        samples[i] = (int16_t)(samples[i] + (i % 2 ? noise : -noise));
    return samples;
}

std::string write_raw(const std::string &path, const std::vector<int16_t> &samples)
{
    std::string bytes;
    for (int16_t sample : samples)
        bytes += {(char)((uint16_t)sample & 0xFF), (char)((uint16_t)sample >> 8)};
    EXPECT_TRUE(test_write_file(path, bytes));
    return path;
}

}  // namespace

TEST(ArtReleases, SoundDiffJudgesTwoEncodingsBySignalToNoise)
{
    std::vector<int16_t> base = tone(20);
    std::vector<int16_t> quieter = base, late = base, silent_second = base, shorter = base;
    for (int16_t &sample : quieter)
        sample = (int16_t)(sample * 9 / 10);
    late.insert(late.begin(), {0, 0});
    late.resize(base.size());
    std::fill(silent_second.begin() + 5 * SECOND, silent_second.begin() + 6 * SECOND, 0);
    shorter.resize(base.size() - SECOND);
    std::vector<int16_t> hushed = base;   // a near silence in both, its rounding apart
    std::fill(hushed.begin() + 3 * SECOND, hushed.begin() + 4 * SECOND, 0);
    struct {
        const char *name;
        std::vector<int16_t> a, b;
        int status;
        const char *output;
    } cases[] = {
        {"the same", base, base, 0, "inf dB over the whole (at least 22 wanted), no second differs"},
        // A coding noise 30 dB under the tone in one second: 43 dB over the whole.
        {"rounding in one second", base, noisy_second(base, 7, 224), 0, "at the worst second, from 7 s"},
        {"a second 10 dB off", base, noisy_second(base, 7, 2236), 1, "10.0 dB at the worst second, from 7 s"},
        {"10 % quieter", base, quieter, 1, "20.0 dB over the whole"},
        {"a sample late", base, late, 1, "dB over the whole"},
        {"a second silent", base, silent_second, 1, "0.0 dB at the worst second, from 5 s"},
        {"shorter", base, shorter, 1, "the lengths differ"},
        {"rounding in a near silence", hushed, noisy_second(hushed, 3, 3), 0, "from 3 s"},
    };
    std::string dir = test_temp_dir("sound-encodings");
    std::string tool = test_tool("sound_diff/kivurel_sound_diff");
    for (auto &c : cases) {
        RunResult r = test_run({tool, "--encodings", write_raw(dir + "/a.raw", c.a), write_raw(dir + "/b.raw", c.b)},
                               dir, {}, 30.0);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.out << r.err;
        EXPECT_NE(r.out.find(c.output), std::string::npos) << c.name << ": " << r.out;
    }
    // Without --encodings a sample two steps off fails as before.
    EXPECT_EQ(test_run({tool, dir + "/a.raw", write_raw(dir + "/b.raw", noisy_second(base, 0, 2))}, dir, {}, 30.0)
                  .status,
              1);
}

// The check against the build's own data, against data with one picture
// another frame's and the music cut short, and against data that lacks a
// picture.
TEST(ArtReleases, CheckPassesTheSameDataAndNamesWhatDiffers)
{
    std::string tests_dir = std::filesystem::path(__FILE__).parent_path();
    std::string check = tests_dir + "/check_art_releases.sh", data = test_data_dir();
    auto run = [&](const std::vector<std::string> &dirs) {
        std::vector<std::string> argv = {"/bin/bash", check};
        argv.insert(argv.end(), dirs.begin(), dirs.end());
        return test_run(argv, data, {}, 300.0);
    };

    RunResult same = run({data, data});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    EXPECT_NE(same.out.find("  moi45.png        inf dB\n"), std::string::npos) << same.out;
    EXPECT_NE(same.out.find("\nok: "), std::string::npos) << same.out;

    std::string other = test_linked_data("art-other");
    std::filesystem::remove(other + "/GFX/moi0.png");
    std::filesystem::copy_file(data + "/GFX/moi26.png", other + "/GFX/moi0.png");
    std::filesystem::remove(other + "/kivurel.mp3");
    std::string music = test_read_file(data + "/kivurel.mp3");
    ASSERT_TRUE(test_write_file(other + "/kivurel.mp3", music.substr(0, music.size() / 2)));
    RunResult differs = run({data, other});
    EXPECT_EQ(differs.status, 1) << differs.out << differs.err;
    EXPECT_NE(differs.out.find("  moi0.png         14."), std::string::npos) << differs.out;
    EXPECT_NE(differs.out.find("dB   below 30 dB\n"), std::string::npos) << differs.out;
    EXPECT_NE(differs.out.find("\nFAILED: 1 of "), std::string::npos) << differs.out;
    EXPECT_NE(differs.out.find(" pictures below 30 dB or not comparable; the music is not within"), std::string::npos)
        << differs.out;

    std::string lacking = test_linked_data("art-lacking");
    std::filesystem::remove(lacking + "/GFX/ruo3.png");
    RunResult missing = run({data, lacking});
    EXPECT_EQ(missing.status, 1) << missing.out << missing.err;
    EXPECT_NE(missing.out.find("  ruo3.png         missing from " + lacking + "\n"), std::string::npos) << missing.out;
    EXPECT_NE(missing.out.find(" pictures missing from " + lacking + " (ruo3.png)"), std::string::npos) << missing.out;

    for (const std::vector<std::string> &wrong : {std::vector<std::string>{data}, {data, tests_dir}}) {
        RunResult r = run(wrong);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_NE(r.err.find("check_art_releases: "), std::string::npos) << r.err;
    }
}
