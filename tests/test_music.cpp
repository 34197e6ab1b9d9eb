// The generated track against the timeline it has to carry: its length, no
// clipping, and the beat flash it drives through the sound layer's own level
// meter, read 100 times a second as the demo does.
#include "sound/fsound.h"
#include "sound/sound_offline.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <mpg123.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

const double lit_level = 15.0 / 18.0;  // mean level above which the screen lights

// Stretches of the timeline with drums, with the spacing of their accents
// (seconds); the screen should pulse on each accent and stay dim between.
struct FlashStretch {
    const char *scene;
    double from, to, period;
};
const FlashStretch flash_stretches[] = {
    {"credits roll", 15.0, 50.0, 1.0},
    {"starfield", 60.0, 79.0, 1.0},
    {"scroller", 79.0, 110.0, 0.5},
    {"tunnel and mascots", 110.0, 148.0, 0.5},
    {"end roll", 165.0, 186.0, 1.0},
};

// Stretches without drums: the screen must not light at all.
struct QuietStretch {
    const char *scene;
    double from, to;
};
const QuietStretch quiet_stretches[] = {
    {"black and logo", 0.0, 15.0},
    {"wave windows", 50.0, 60.0},
    {"fade picture", 150.0, 165.0},
};

std::vector<char> read_track(void)
{
    std::ifstream in(test_data_dir() + "/kivurel.mp3", std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Mean of the left and right levels after each 10 ms of playback.
std::vector<float> meter_frames(std::vector<char> &track, int frames)
{
    sound_use_offline_output(true);
    std::vector<float> levels;
    if (!FSOUND_Init(22500, 64, 0)) return levels;
    FSOUND_STREAM *stream = FSOUND_Stream_Open(track.data(), FSOUND_NORMAL | FSOUND_MPEGACCURATE | FSOUND_LOADMEMORY,
                                               0, (int)track.size());
    int channel = FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1);
    FSOUND_SetPaused(channel, 0);
    int16_t buffer[225 * 2];
    for (int f = 0; f < frames; f++) {
        sound_render(buffer, 225);
        float left = 0.0f, right = 0.0f;
        FSOUND_GetCurrentLevels(channel, &left, &right);
        levels.push_back((left + right) * 0.5f);
    }
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
    return levels;
}

// Frame f has heard the audio up to (f + 1) x 10 ms.
double frame_end(size_t f)
{
    return (f + 1) * 0.01;
}

class MusicTrack : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        track = new std::vector<char>(read_track());
        levels = new std::vector<float>(meter_frames(*track, 19200));
    }
    static void TearDownTestSuite()
    {
        delete track;
        delete levels;
    }
    static std::vector<char> *track;
    static std::vector<float> *levels;
};
std::vector<char> *MusicTrack::track;
std::vector<float> *MusicTrack::levels;

TEST_F(MusicTrack, EndsShortlyBeforeTheTimelineWithoutClipping)
{
    ASSERT_FALSE(track->empty()) << "no " << test_data_dir() << "/kivurel.mp3";
    mpg123_handle *mh = mpg123_new(nullptr, nullptr);
    ASSERT_NE(mh, nullptr);
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    mpg123_format_none(mh);
    ASSERT_EQ(mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_FLOAT_32), MPG123_OK);
    ASSERT_EQ(mpg123_open_feed(mh), MPG123_OK);
    ASSERT_EQ(mpg123_feed(mh, (const unsigned char *)track->data(), track->size()), MPG123_OK);
    long frames = 0, at_full_scale = 0;
    float peak = 0.0f;
    std::vector<float> out(16384);
    for (;;) {
        size_t bytes = 0;
        int rc = mpg123_read(mh, out.data(), out.size() * sizeof(float), &bytes);
        for (size_t i = 0; i < bytes / sizeof(float); i++) {
            peak = std::max(peak, std::fabs(out[i]));
            at_full_scale += std::fabs(out[i]) >= 32767.0f / 32768.0f;
        }
        frames += (long)(bytes / (2 * sizeof(float)));
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
    }
    mpg123_delete(mh);
    double seconds = frames / 44100.0;
    std::printf("track: %.3f s, peak %.4f, %ld samples at full scale\n", seconds, peak, at_full_scale);
    EXPECT_GE(seconds, 189.0);
    EXPECT_LE(seconds, 191.0);
    EXPECT_EQ(at_full_scale, 0);
    EXPECT_GT(peak, 0.9f);  // loud enough to carry the flash at all
}

TEST_F(MusicTrack, FlashPulsesOnTheBeatWhereThereAreDrums)
{
    ASSERT_EQ(levels->size(), 19200u);
    for (const FlashStretch &s : flash_stretches) {
        int beats = 0, beats_lit = 0, between = 0, between_lit = 0;
        for (double beat = s.from; beat < s.to - 1e-6; beat += s.period) {
            bool lit = false;
            for (size_t f = (size_t)std::lround(beat * 100.0); frame_end(f) <= beat + 0.08; f++)
                lit = lit || (*levels)[f] > lit_level;
            beats++;
            beats_lit += lit;
        }
        for (size_t f = (size_t)(s.from * 100.0); frame_end(f) <= s.to; f++) {
            double since_beat = std::fmod(frame_end(f) - s.from + 0.02, s.period);  // seconds
            if (since_beat < 0.14) continue;   // the 20 ms before a beat to 120 ms after
            between++;
            between_lit += (*levels)[f] > lit_level;
        }
        double beat_share = 100.0 * beats_lit / beats, between_share = 100.0 * between_lit / between;
        std::printf("%-20s %5.1f-%5.1f s: %3d beats, %5.1f%% lit; %4d frames between, %4.1f%% lit\n", s.scene,
                    s.from, s.to, beats, beat_share, between, between_share);
        EXPECT_GE(beat_share, 90.0) << s.scene;
        EXPECT_LT(between_share, 10.0) << s.scene;
    }
}

TEST_F(MusicTrack, NoFlashWithoutDrums)
{
    ASSERT_EQ(levels->size(), 19200u);
    for (const QuietStretch &s : quiet_stretches) {
        int lit = 0;
        float loudest = 0.0f;
        for (size_t f = (size_t)(s.from * 100.0); frame_end(f) <= s.to; f++) {
            lit += (*levels)[f] > lit_level;
            loudest = std::max(loudest, (*levels)[f]);
        }
        std::printf("%-20s %5.1f-%5.1f s: %d frames lit, loudest %.3f\n", s.scene, s.from, s.to, lit, loudest);
        EXPECT_EQ(lit, 0) << s.scene;
    }
}

// The generator is deterministic: a second run writes the very same bytes.
TEST_F(MusicTrack, GeneratorWritesTheSameBytesEveryRun)
{
    std::string dir = test_temp_dir("music");
    const char *tools = std::getenv("KIVUREL_TOOLS_DIR");
    std::string relative = std::string(tools && *tools ? tools : "../tools") + "/music/kivurel_music";
    char *full = realpath(relative.c_str(), nullptr);
    ASSERT_NE(full, nullptr) << relative;
    std::string tool = full;
    free(full);
    RunResult run = test_run({tool, dir + "/again.mp3"}, dir, {}, 300.0);
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(dir + "/again.mp3", std::ios::binary);
    std::vector<char> again((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(again == *track);
    std::ifstream part(dir + "/again.mp3.part");
    EXPECT_FALSE(part.good()) << "the temporary file is left behind";
}

}  // namespace
