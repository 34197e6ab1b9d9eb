// The demo played through a sound server in this process, its flash noted
// on the steady clock; and the track mixed offline, as the reference.
#include "listen.h"
#include "display/display.h"
#include "driver/demo.h"
#include "driver/main_loop.h"
#include "music/music.h"
#include "sound/fsound.h"
#include "sound/sound_offline.h"

#include <algorithm>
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

static bool track_ended;

static signed char listen_track_end(FSOUND_STREAM *, void *, int, void *)
{
    track_ended = true;
    return 1;
}

std::vector<int16_t> listen_track(const char *mp3_path, int rate)
{
    std::ifstream file(mp3_path, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> track;
    sound_use_offline_output(true);
    if (data.empty() || !FSOUND_Init(rate, 1, 0))
        return track;
    FSOUND_STREAM *stream = FSOUND_Stream_Open(data.data(), FSOUND_NORMAL | FSOUND_MPEGACCURATE | FSOUND_LOADMEMORY,
                                               0, (int)data.size());
    track_ended = false;
    FSOUND_Stream_SetEndCallback(stream, listen_track_end, nullptr);
    FSOUND_SetPaused(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1), 0);
    const int piece = rate / 10;
    while (stream && !track_ended) {
        size_t at = track.size();
        track.resize(at + (size_t)piece * 2);
        sound_render(&track[at], piece);
    }
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
    sound_use_offline_output(false);
    return track;
}
