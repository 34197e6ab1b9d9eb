// What a listener hears: the whole demo played through a PulseAudio server
// of its own (a null sink standing for the speakers, its monitor recorded),
// the sound layer its client, with dummy video, with paplay playing the same
// track into a second sink beside it as the yardstick. The recording must
// be the track, with no more holes than the plain client's (none on a quiet
// machine), and the flash must light with the beat that is heard. Skips
// where PulseAudio cannot start.
#include "common/quantile.h"
#include "display/display.h"
#include "listen.h"
#include "music/music.h"
#include "sound/sound_internal.h"
#include "test_support.h"

#include <SDL.h>
#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const char *SINK = "speakers", *PLAIN_SINK = "plain";
const double FLASH_WINDOW_S = 0.15;   // a heard crossing further away belongs to another beat
const double FLASH_LIMIT_MS = 25.0;   // within a frame and a half at 60 Hz of the heard beat

struct Heard {
    ListenDemoRun run;
    ListenRecording recording, plain;
    std::vector<int16_t> track;
    double until_s;
};

// Plays the whole demo and the plain client through a server of their own;
// false (after saying why) where there is none.
bool listen_whole_demo(Heard *heard)
{
    ListenServer server;
    std::string why;
    if (!listen_server_start(&server, {SINK, PLAIN_SINK}, &why)) {
        printf("no PulseAudio server: %s\n", why.c_str());
        return false;
    }
    heard->track = listen_track("kivurel.mp3", MUSIC_MIX_RATE);
    ListenRecorder *ear = listen_record_start(server, SINK, MUSIC_MIX_RATE, &why);
    ListenRecorder *plain_ear = ear ? listen_record_start(server, PLAIN_SINK, MUSIC_MIX_RATE, &why) : nullptr;
    EXPECT_NE(plain_ear, nullptr) << why;
    if (plain_ear) {
        pid_t plain_player = listen_plain_start(server, PLAIN_SINK, heard->track, MUSIC_MIX_RATE);
        EXPECT_GT(plain_player, 0);
        heard->run = listen_play_demo(server, SINK, 1e9);
        heard->until_s = display_steady_seconds();
        listen_plain_stop(plain_player);
        heard->plain = listen_record_stop(plain_ear);
    }
    if (ear)
        heard->recording = listen_record_stop(ear);
    listen_server_stop(&server);
    return plain_ear != nullptr;
}

void print_dropouts(const char *who, const ListenDropouts &d)
{
    printf("%s: track found in %.4f of the checks; %d dropouts, %.1f ms in all, longest %.1f ms; drift %.2f ms\n",
           who, d.heard_fraction, d.count, d.total_ms, d.longest_ms, d.drift_ms);
}

TEST(Listening, TheWholeDemoThroughPulseAudioIsTheTrackWithTheFlashOnTheHeardBeat)
{
    ASSERT_EQ(chdir(test_data_dir().c_str()), 0);
    Heard heard;
    if (!listen_whole_demo(&heard))
        GTEST_SKIP() << "PulseAudio cannot start here";
    ASSERT_EQ(heard.run.startup_status, 0);
    ASSERT_FALSE(heard.track.empty());

    ListenDropouts dropouts = listen_dropouts(heard.recording, heard.track, heard.until_s);
    ListenDropouts plain = listen_dropouts(heard.plain, heard.track, heard.until_s);
    print_dropouts("the demo", dropouts);
    print_dropouts("paplay", plain);
    printf("%d frames, the longest %.1f ms\n", heard.run.frames, heard.run.longest_frame_ms);
    EXPECT_GT(dropouts.heard_fraction, 0.99);
    EXPECT_LE(dropouts.count, plain.count) << dropouts.total_ms << " ms of holes, the longest " << dropouts.longest_ms;
    EXPECT_LT(dropouts.drift_ms, 5.0);

    std::vector<double> offsets = listen_flash_offsets_ms(
        heard.run.flash_s, listen_heard_crossings(heard.recording), FLASH_WINDOW_S);
    double median = tool_quantile(offsets, 0.5);
    printf("flash minus heard beat: median %.1f ms, p10 %.1f, p90 %.1f over %zu of %zu lightings\n", median,
           tool_quantile(offsets, 0.1), tool_quantile(offsets, 0.9), offsets.size(), heard.run.flash_s.size());
    ASSERT_GT(heard.run.flash_s.size(), 100u);
    EXPECT_GT(offsets.size(), heard.run.flash_s.size() * 8 / 10);
    EXPECT_LT(std::fabs(median), FLASH_LIMIT_MS);
}

}  // namespace

// libpulse is loaded at run time. Where it is there, the sound layer plays
// to the server as a client of its own and SDL's audio stays closed; where
// it is missing, that client is skipped and SDL's device plays to the same
// server instead.
TEST(Listening, WithoutLibpulseTheSoundGoesThroughSdl)
{
    ListenServer server;
    std::string why;
    if (!listen_server_start(&server, {SINK}, &why))
        GTEST_SKIP() << "PulseAudio cannot start here: " << why;
    setenv("PULSE_SERVER", server.address.c_str(), 1);
    setenv("PULSE_SINK", SINK, 1);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    struct {
        const char *library;
        bool through_sdl;
    } cases[] = {{"libpulse.so.0", false}, {"libkivurel-no-such-library.so.0", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.library);
        sound_pulse_library = c.library;
        EXPECT_EQ(FSOUND_Init(MUSIC_MIX_RATE, 8, 0), 1);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO) != 0, c.through_sdl);
        FSOUND_Close();
    }
    sound_pulse_library = "libpulse.so.0";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("PULSE_SINK");
    unsetenv("PULSE_SERVER");
    SDL_Quit();
    listen_server_stop(&server);
}
