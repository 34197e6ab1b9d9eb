// What a listener hears: the whole demo played through a PulseAudio server
// of its own (a null sink standing for the speakers, its monitor recorded),
// on SDL's pulseaudio driver with dummy video. The recording must be the
// track, sample for sample, with no hole the track does not have, and the
// flash must light with the beat that is heard. Skips where PulseAudio
// cannot start.
#include "listen.h"
#include "music/music.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const char *SINK = "speakers";
const double FLASH_WINDOW_S = 0.15;   // a heard crossing further away belongs to another beat
const double FLASH_LIMIT_MS = 17.0;   // within a frame at 60 Hz of the heard beat

struct Heard {
    ListenDemoRun run;
    ListenRecording recording;
};

// Plays the whole demo through its own server; false (after saying why)
// where there is none.
bool listen_whole_demo(Heard *heard)
{
    ListenServer server;
    std::string why;
    if (!listen_server_start(&server, {SINK}, &why)) {
        printf("no PulseAudio server: %s\n", why.c_str());
        return false;
    }
    ListenRecorder *recorder = listen_record_start(server, SINK, MUSIC_MIX_RATE, &why);
    EXPECT_NE(recorder, nullptr) << why;
    if (recorder) {
        heard->run = listen_play_demo(server, SINK, 1e9);
        heard->recording = listen_record_stop(recorder);
    }
    listen_server_stop(&server);
    return recorder != nullptr;
}

TEST(Listening, TheWholeDemoThroughPulseAudioIsTheTrackWithTheFlashOnTheHeardBeat)
{
    ASSERT_EQ(chdir(test_data_dir().c_str()), 0);
    Heard heard;
    if (!listen_whole_demo(&heard))
        GTEST_SKIP() << "PulseAudio cannot start here";
    ASSERT_EQ(heard.run.startup_status, 0);
    std::vector<int16_t> track = listen_track("kivurel.mp3", MUSIC_MIX_RATE);
    ASSERT_FALSE(track.empty());

    ListenDropouts dropouts = listen_dropouts(heard.recording, track, 1e300);
    printf("heard %.4f of the track; %d dropouts, %.1f ms in all, longest %.1f ms; drift %.2f ms; "
           "%d frames, longest %.1f ms\n",
           dropouts.heard_fraction, dropouts.count, dropouts.total_ms, dropouts.longest_ms, dropouts.drift_ms,
           heard.run.frames, heard.run.longest_frame_ms);
    EXPECT_GT(dropouts.heard_fraction, 0.999);
    EXPECT_EQ(dropouts.count, 0) << dropouts.total_ms << " ms of holes, the longest " << dropouts.longest_ms;
    EXPECT_LT(std::fabs(dropouts.drift_ms), 5.0);

    std::vector<double> offsets = listen_flash_offsets_ms(
        heard.run.flash_s, listen_heard_crossings(heard.recording), FLASH_WINDOW_S);
    double median = listen_quantile(offsets, 0.5);
    printf("flash minus heard beat: median %.1f ms, p10 %.1f, p90 %.1f over %zu of %zu lightings\n", median,
           listen_quantile(offsets, 0.1), listen_quantile(offsets, 0.9), offsets.size(), heard.run.flash_s.size());
    ASSERT_GT(heard.run.flash_s.size(), 100u);
    EXPECT_GT(offsets.size(), heard.run.flash_s.size() * 8 / 10);
    EXPECT_LT(std::fabs(median), FLASH_LIMIT_MS);
}

}  // namespace
