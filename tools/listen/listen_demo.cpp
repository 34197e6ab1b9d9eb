// The demo played through a sound server in this process, its flash noted
// on the steady clock; and the track mixed offline, as the reference.
#include "listen.h"
#include "common/offline.h"
#include "display/display.h"
#include "driver/demo.h"
#include "driver/main_loop.h"
#include "music/music.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

// Gamma calls since `seen` that light the flash (dim to lit) are noted at
// the moment they were made.
static void listen_note_flashes(size_t *seen, float *last_gamma, ListenDemoRun *run)
{
    for (; *seen < display_gamma_calls.size(); (*seen)++) {
        const GammaCall &call = display_gamma_calls[*seen];
        if (call.gamma == BEAT_FLASH_GAMMA_LIT && *last_gamma == BEAT_FLASH_GAMMA_DIM)
            run->flash_s.push_back(call.steady_s);
        *last_gamma = call.gamma;
    }
}

ListenDemoRun listen_play_demo(const ListenServer &server, const char *sink, double seconds)
{
    ListenDemoRun run = {0, 0, 0.0, {}};
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);   // or the display the caller chose
    setenv("PULSE_SERVER", server.address.c_str(), 1);
    setenv("PULSE_SINK", sink, 1);
    run.startup_status = demo_startup();
    if (run.startup_status != 0)
        return run;
    display_record_clock = &demo_time;
    size_t seen = 0;
    float last_gamma = 0.0f;
    double start = display_steady_seconds(), previous = start;
    bool going = true;
    while (going) {
        going = main_loop_frame();
        double now = display_steady_seconds();
        listen_note_flashes(&seen, &last_gamma, &run);
        run.longest_frame_ms = std::max(run.longest_frame_ms, (now - previous) * 1000.0);
        previous = now;
        run.frames++;
        going = going && now - start < seconds;
    }
    display_record_clock = nullptr;
    demo_shutdown();
    return run;
}

std::vector<int16_t> listen_track(const char *mp3_path, int rate)
{
    std::ifstream file(mp3_path, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> track;
    int channel;
    FSOUND_STREAM *stream = offline_track_start(data, rate, 1, &channel);
    if (!stream)
        return track;
    offline_track_pull(stream, rate / 10, LONG_MAX, true, [&track](const int16_t *samples, int frames) {
        track.insert(track.end(), samples, samples + (size_t)frames * 2);
    });
    offline_track_close(stream);
    return track;
}
