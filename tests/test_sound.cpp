// The sound layer, heard through its offline pull (the same mixer the device
// callback runs) and through SDL's dummy audio device. Every MP3 is encoded
// here with LAME from a known signal, so what comes out can be compared with
// what went in.
#include "sound/fsound.h"
#include "sound/level_meter.h"
#include "sound/sound_offline.h"
#include "test_mp3.h"
#include "test_support.h"
#include <SDL.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <random>
#include <thread>
#include <vector>

static const int MIX_RATE = 22500;
static const double PI = 3.14159265358979323846;

// A tone per side: frequency in Hz and amplitude of full scale (0: silent).
struct Tone {
    double left_hz, left_amplitude;
    double right_hz, right_amplitude;
};

static double tone_value(double hz, double amplitude, double seconds)
{
    return amplitude * sin(2.0 * PI * hz * seconds);
}

// `frames` frames of the tone at `rate` Hz, encoded as a CBR MP3 with its
// LAME tag, so a gapless decoder gives back exactly `frames` frames.
static std::vector<unsigned char> make_mp3(const Tone &tone, int channels, int rate, int frames)
{
    std::vector<float> left(frames), right(frames);
    for (int i = 0; i < frames; i++) {
        left[i] = (float)tone_value(tone.left_hz, tone.left_amplitude, (double)i / rate);
        right[i] = (float)tone_value(tone.right_hz, tone.right_amplitude, (double)i / rate);
    }
    return test_mp3(left, right, channels, rate, 192);
}

static int ends_seen;
static std::atomic<int> ends_seen_threaded;
static std::thread::id end_thread;

static signed char count_end(FSOUND_STREAM *, void *text, int, void *)
{
    if (text == nullptr)
        ends_seen++;
    return 1;
}

static signed char count_end_threaded(FSOUND_STREAM *, void *text, int, void *)
{
    end_thread = std::this_thread::get_id();
    if (text == nullptr)
        ends_seen_threaded++;
    return 1;
}

static FSOUND_STREAM *open_memory(const std::vector<unsigned char> &data)
{
    return FSOUND_Stream_Open((const char *)data.data(), FSOUND_NORMAL | FSOUND_MPEGACCURATE | FSOUND_LOADMEMORY,
                              0, (int)data.size());
}

// Renders until the end callback has come (plus `tail` frames), in pieces
// of `piece` frames; `heard_at` is the frame count when it came.
static std::vector<int16_t> render_to_end(int piece, int tail, int *heard_at)
{
    std::vector<int16_t> out;
    int after = -1;
    *heard_at = -1;
    for (int guard = 0; guard < 2000 && after < tail; guard++) {
        size_t at = out.size();
        out.resize(at + (size_t)piece * 2);
        sound_render(&out[at], piece);
        if (*heard_at < 0 && ends_seen > 0)
            *heard_at = (int)(out.size() / 2);
        if (*heard_at >= 0)
            after += piece;
    }
    return out;
}

class SoundOffline : public ::testing::Test {
protected:
    void SetUp() override
    {
        ends_seen = 0;
        sound_use_offline_output(true);
        ASSERT_EQ(FSOUND_Init(MIX_RATE, 64, 0), 1);
        ASSERT_EQ(sound_mix_rate(), MIX_RATE);
    }
    void TearDown() override
    {
        FSOUND_Close();
        sound_use_offline_output(false);
    }
};

// Decoded, resampled to 22500 Hz and mixed, each file gives back its own
// tones, sample for sample, on the right sides and with the right length.
TEST_F(SoundOffline, PlaysFilesAtTheMixRateWithTheirOwnLength)
{
    struct Case { int channels, rate; Tone tone; };
    const Case cases[] = {
        {1, 44100, {440.0, 0.5, 440.0, 0.5}},     // mono: the same on both sides
        {2, 44100, {440.0, 0.5, 1250.0, 0.25}},
        {2, 48000, {700.0, 0.3, 330.0, 0.6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate << " Hz");
        ends_seen = 0;
        const int frames = c.rate * 7 / 10;   // 0.7 s
        std::vector<unsigned char> mp3 = make_mp3(c.tone, c.channels, c.rate, frames);
        FSOUND_STREAM *stream = open_memory(mp3);
        ASSERT_NE(stream, nullptr);
        FSOUND_Stream_SetEndCallback(stream, count_end, nullptr);
        int channel = FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 0);
        ASSERT_GE(channel, 0);
        int heard_at = 0;
        std::vector<int16_t> out = render_to_end(100, 2000, &heard_at);
        int expected = (int)lround((double)frames * MIX_RATE / c.rate);
        int last = (int)(out.size() / 2) - 1;
        while (last >= 0 && out[last * 2] == 0 && out[last * 2 + 1] == 0)
            last--;
        EXPECT_NEAR(last + 1, expected, 3);      // gapless: the tone's own length
        EXPECT_GE(heard_at, expected);            // the end comes after the last sample
        EXPECT_LT(heard_at, expected + 200);
        EXPECT_EQ(ends_seen, 1);
        double error = 0.0, power = 0.0;
        for (int i = 0; i < expected; i++) {
            double t = (double)i / MIX_RATE;
            double want_left = tone_value(c.tone.left_hz, c.tone.left_amplitude, t) * 32767.0;
            double want_right = tone_value(c.tone.right_hz, c.tone.right_amplitude, t) * 32767.0;
            error += pow(out[i * 2] - want_left, 2) + pow(out[i * 2 + 1] - want_right, 2);
            power += want_left * want_left + want_right * want_right;
        }
        EXPECT_LT(sqrt(error / power), 0.005);   // within 0.5 % (-46 dB) of the tones
        EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
    }
}

// Peaks over the last 20 ms, full scale as 1.0: a full-scale tone on the
// left reads about 1, the silent right reads 0, and after the end both fall.
TEST_F(SoundOffline, LevelsFollowWhatIsHeard)
{
    std::vector<unsigned char> mp3 = make_mp3({1000.0, 1.0, 0.0, 0.0}, 2, 44100, 44100);
    FSOUND_STREAM *stream = open_memory(mp3);
    ASSERT_NE(stream, nullptr);
    float left = 7.0f, right = 7.0f;
    EXPECT_EQ(FSOUND_GetCurrentLevels(0, &left, &right), 0);   // nothing plays yet
    EXPECT_EQ(left, 7.0f);
    int channel = FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1);
    ASSERT_GE(channel, 0);
    std::vector<int16_t> out(MIX_RATE * 2);   // one second, stereo
    sound_render(out.data(), MIX_RATE / 4);                   // paused: silence
    ASSERT_EQ(FSOUND_GetCurrentLevels(channel, &left, &right), 1);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(FSOUND_SetPaused(channel, 0), 1);
    sound_render(out.data(), MIX_RATE / 2);
    FSOUND_GetCurrentLevels(channel, &left, &right);
    EXPECT_GT(left, 0.99f);
    EXPECT_LE(left, 1.0f);
    EXPECT_EQ(right, 0.0f);
    sound_render(out.data(), MIX_RATE);                       // past the end
    FSOUND_GetCurrentLevels(channel, &left, &right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
    left = 7.0f;
    EXPECT_EQ(FSOUND_GetCurrentLevels(channel + 1, &left, &right), 0);
    EXPECT_EQ(left, 7.0f);
}

// The meter's window: an old loud stretch drops out, the last 20 ms count,
// and -32768 is full scale.
TEST(LevelMeter, ReadsThePeakOfTheLastTwentyMilliseconds)
{
    static LevelMeter meter;
    level_meter_reset(&meter, MIX_RATE);
    std::vector<int16_t> loud(MIX_RATE / 10 * 2, 32767), quiet(MIX_RATE / 40 * 2, 0);
    for (size_t i = 0; i < quiet.size(); i += 2) {
        quiet[i] = (int16_t)(i % 4 ? 1000 : -2000);
        quiet[i + 1] = -32768;
    }
    level_meter_feed(&meter, loud.data(), (int)loud.size() / 2);
    float left = 0, right = 0;
    level_meter_read(&meter, 0, &left, &right);
    EXPECT_NEAR(left, 1.0f, 1e-4f);
    level_meter_feed(&meter, quiet.data(), (int)quiet.size() / 2);   // 25 ms
    level_meter_read(&meter, 0, &left, &right);
    EXPECT_FLOAT_EQ(left, 2000.0f / 32768.0f);
    EXPECT_FLOAT_EQ(right, 1.0f);
    level_meter_feed_silence(&meter, MIX_RATE / 40);   // 25 ms: the quiet stretch is out of the window
    level_meter_read(&meter, 0, &left, &right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
}

// Frames mixed but not yet heard are held back: the window ends that far
// before the newest frame, to the nearest 5 ms slice, and reaches back no
// further than the ring keeps.
TEST(LevelMeter, ReadsTheWindowThatIsHeardNow)
{
    static LevelMeter meter;
    level_meter_reset(&meter, MIX_RATE);
    const int slice = meter.slice_frames;
    std::vector<int16_t> loud(slice * 2 * 2, 16384);          // 10 ms at half scale
    level_meter_feed_silence(&meter, slice * LEVEL_METER_SLICES);
    level_meter_feed(&meter, loud.data(), slice * 2);
    level_meter_feed_silence(&meter, slice * 10);            // 50 ms mixed after it
    struct { int held_frames; float expected; } cases[] = {
        {0, 0.0f},                      // the newest 20 ms: silence
        {slice * 6, 0.0f},              // 50 to 30 ms back: after the loud stretch
        {slice * 8, 0.5f},              // ends 40 ms back: its last slices
        {slice * 10 + slice / 3, 0.5f}, // 51.7 ms rounds to 50: ends where it ends
        {slice * 12 + slice / 2 + 1, 0.0f},   // ends before it began
        {slice * 1000, 0.0f},           // past the ring: its oldest silence
    };
    for (auto c : cases) {
        float left = -1.0f, right = -1.0f;
        level_meter_read(&meter, c.held_frames, &left, &right);
        EXPECT_EQ(left, c.expected) << c.held_frames;
        EXPECT_EQ(right, c.expected) << c.held_frames;
    }
}

// Data that is not MP3 gives no stream, and a start with no stream fails.
TEST_F(SoundOffline, RefusesWhatIsNotMp3)
{
    std::vector<unsigned char> mp3 = make_mp3({440.0, 0.5, 440.0, 0.5}, 2, 44100, 44100);
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      0, 0, 0, 7, 0, 0, 0, 5, 8, 2, 0, 0, 0, 0x4b, 0x2c, 0x11, 0x9e};
    std::vector<unsigned char> truncated(mp3.begin(), mp3.begin() + 900);   // the tag frame and a part of one
    struct Case { const char *what; std::vector<unsigned char> data; };
    const Case cases[] = {
        {"random bytes, 1 KiB", test_random_bytes(1, 1024)},
        {"random bytes, 64 KiB", test_random_bytes(2, 65536)},
        {"random bytes, 30 KiB", test_random_bytes(3, 30001)},
        {"zeros", std::vector<unsigned char>(8192, 0)},
        {"a WAV file", test_wav_tone(44100, 4000)},
        {"a PNG file", png},
        {"a cut MP3", truncated},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FSOUND_STREAM *stream = open_memory(c.data);
        EXPECT_EQ(stream, nullptr);
        EXPECT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1), -1);
    }
    const char *data = (const char *)mp3.data();
    const unsigned mode = FSOUND_NORMAL | FSOUND_LOADMEMORY;
    EXPECT_EQ(FSOUND_Stream_Open(data, mode, 0, 0), nullptr);                        // empty
    EXPECT_EQ(FSOUND_Stream_Open(nullptr, mode, 0, 1000), nullptr);
    EXPECT_EQ(FSOUND_Stream_Open(data, mode, (int)mp3.size(), (int)mp3.size()), nullptr);   // offset at the end
    EXPECT_EQ(FSOUND_Stream_Open("/nonexistent/x.mp3", FSOUND_NORMAL, 0, 0), nullptr);
    EXPECT_EQ(FSOUND_Stream_Close(nullptr), 0);
}

// The random blocks above stand for many: none of a few hundred passes.
TEST_F(SoundOffline, RefusesRandomBlocks)
{
    int accepted = 0;
    for (unsigned seed = 100; seed < 400; seed++) {
        std::vector<unsigned char> bytes = test_random_bytes(seed, 512 + seed * 97 % 40000);
        FSOUND_STREAM *stream = open_memory(bytes);
        accepted += stream != nullptr;
        FSOUND_Stream_Close(stream);
    }
    EXPECT_EQ(accepted, 0);
}

// Damaged MP3s (bytes changed here and there, cut anywhere) either give no
// stream or play to an end that is reported once; nothing is read outside
// the block (the sanitizer build watches that).
TEST_F(SoundOffline, SurvivesDamagedFiles)
{
    std::vector<unsigned char> mp3 = make_mp3({440.0, 0.5, 660.0, 0.5}, 2, 44100, 22050);
    std::mt19937 random(7);
    int opened = 0;
    for (int trial = 0; trial < 60; trial++) {
        std::vector<unsigned char> damaged(mp3.begin(), mp3.begin() + 200 + random() % (mp3.size() - 200));
        for (int flips = 0; flips < trial % 12; flips++)
            damaged[random() % damaged.size()] = (unsigned char)random();
        ends_seen = 0;
        FSOUND_STREAM *stream = open_memory(damaged);
        if (!stream)
            continue;
        opened++;
        FSOUND_Stream_SetEndCallback(stream, count_end, nullptr);
        ASSERT_GE(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 0), 0);
        int heard_at = 0;
        render_to_end(1000, 0, &heard_at);
        EXPECT_EQ(ends_seen, 1) << "trial " << trial;
        EXPECT_LE(heard_at, MIX_RATE / 2 + 2000) << "trial " << trial;
        FSOUND_Stream_Close(stream);
    }
    EXPECT_GT(opened, 10);   // most damage still leaves something to play
}

static int files_opened, files_closed, file_reads;

static void *counting_open(const char *name)
{
    files_opened++;
    return fopen(name, "rb");
}
static void counting_close(void *handle)
{
    files_closed++;
    fclose((FILE *)handle);
}
static int counting_read(void *buffer, int size, void *handle)
{
    file_reads++;
    return (int)fread(buffer, 1, (size_t)size, (FILE *)handle);
}
static int counting_seek(void *handle, int pos, signed char mode) { return fseek((FILE *)handle, pos, mode); }
static int counting_tell(void *handle) { return (int)ftell((FILE *)handle); }

// A stream opened by name reads through the file callbacks and sounds the
// same, sample for sample, as the same bytes opened from memory.
TEST_F(SoundOffline, OpensByNameThroughTheFileCallbacks)
{
    std::vector<unsigned char> mp3 = make_mp3({523.0, 0.4, 784.0, 0.2}, 2, 48000, 24000);
    std::string path = testing::TempDir() + "sound_by_name.mp3";
    ASSERT_TRUE(test_write_file(path, std::string(mp3.begin(), mp3.end())));

    std::vector<int16_t> heard[2];
    for (int by_name = 0; by_name < 2; by_name++) {
        FSOUND_File_SetCallbacks(counting_open, counting_close, counting_read, counting_seek, counting_tell);
        FSOUND_STREAM *stream = by_name ? FSOUND_Stream_Open(path.c_str(), FSOUND_NORMAL, 0, 0) : open_memory(mp3);
        ASSERT_NE(stream, nullptr);
        ASSERT_GE(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 0), 0);
        heard[by_name].resize(MIX_RATE * 2);
        sound_render(heard[by_name].data(), MIX_RATE);
        FSOUND_Stream_Close(stream);
    }
    EXPECT_EQ(files_opened, 1);
    EXPECT_EQ(files_closed, 1);
    EXPECT_GT(file_reads, 0);
    EXPECT_TRUE(heard[0] == heard[1]);
    EXPECT_NE(heard[0][MIX_RATE / 4 * 2], 0);
    FSOUND_File_SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    remove(path.c_str());
}

TEST(SoundLayer, NeedsInitBeforeAnything)
{
    std::vector<unsigned char> mp3 = make_mp3({440.0, 0.5, 440.0, 0.5}, 1, 44100, 8000);
    EXPECT_EQ(open_memory(mp3), nullptr);
    float left = 7.0f, right = 7.0f;
    EXPECT_EQ(FSOUND_GetCurrentLevels(0, &left, &right), 0);
    EXPECT_EQ(left, 7.0f);
    EXPECT_EQ(FSOUND_SetPaused(0, 0), 0);
    EXPECT_EQ(sound_mix_rate(), 0);
    FSOUND_Close();
}

// The demo's own sequence on SDL's dummy audio device: a paused start, the
// unpause, levels that rise while the tone sounds, and the end reported once
// from a thread of the layer's own.
TEST(SoundDevice, PlaysThroughSdlAudio)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<unsigned char> mp3 = make_mp3({1000.0, 0.9, 1000.0, 0.9}, 2, 44100, 22050);
    ASSERT_EQ(FSOUND_Init(MIX_RATE, 64, 0), 1);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    FSOUND_Stream_SetBufferSize(1000);
    FSOUND_STREAM *stream = open_memory(mp3);
    ASSERT_NE(stream, nullptr);
    ends_seen_threaded = 0;
    FSOUND_Stream_SetEndCallback(stream, count_end_threaded, nullptr);
    int channel = FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1);
    ASSERT_GE(channel, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    float left = 7.0f, right = 7.0f;
    ASSERT_EQ(FSOUND_GetCurrentLevels(channel, &left, &right), 1);
    EXPECT_EQ(left, 0.0f);   // paused
    FSOUND_SetPaused(channel, 0);
    float loudest = 0.0f;
    for (int wait = 0; wait < 200 && loudest < 0.8f; wait++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        FSOUND_GetCurrentLevels(channel, &left, &right);
        loudest = std::max(loudest, std::min(left, right));
    }
    EXPECT_GT(loudest, 0.8f);
    for (int wait = 0; wait < 500 && ends_seen_threaded == 0; wait++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ends_seen_threaded, 1);
    EXPECT_NE(end_thread, std::this_thread::get_id());
    EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
    FSOUND_Close();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    SDL_Quit();
}

TEST(SoundDevice, InitFailsWithoutAnOutput)
{
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    EXPECT_EQ(FSOUND_Init(MIX_RATE, 64, 0), 0);
    EXPECT_EQ(sound_mix_rate(), 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_Quit();
}

// The demo quits SDL before it closes the stream and the layer; and a quit
// may come while streams still play. Neither may crash, hang or leak.
TEST(SoundDevice, ShutsDownInTheDemosOrder)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<unsigned char> mp3 = make_mp3({300.0, 0.5, 450.0, 0.5}, 2, 44100, 88200);
    for (int quit_sdl_first = 0; quit_sdl_first < 2; quit_sdl_first++) {
        SCOPED_TRACE(quit_sdl_first ? "SDL_Quit first" : "streams left open");
        ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0);
        ASSERT_EQ(FSOUND_Init(MIX_RATE, 64, 0), 1);
        FSOUND_STREAM *first = open_memory(mp3), *second = open_memory(mp3);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        int channels[2] = {FSOUND_Stream_PlayEx(FSOUND_FREE, first, nullptr, 1),
                           FSOUND_Stream_PlayEx(FSOUND_FREE, second, nullptr, 0)};
        EXPECT_GE(channels[0], 0);
        EXPECT_GE(channels[1], 0);
        EXPECT_NE(channels[0], channels[1]);
        FSOUND_SetPaused(channels[0], 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (quit_sdl_first) {
            SDL_Quit();
            EXPECT_EQ(FSOUND_Stream_Close(first), 1);
            FSOUND_Close();
        } else {
            FSOUND_Close();
            SDL_Quit();
        }
        float left = 7.0f, right = 7.0f;
        EXPECT_EQ(FSOUND_GetCurrentLevels(channels[1], &left, &right), 0);
        EXPECT_EQ(left, 7.0f);
    }
}
