/*
 * Steps the demo by frame number on a virtual clock and pulls the mix by hand, so real time sets
 * no pace. A track goes through start, pull and close in that order; a failed start has already
 * undone its own setup.
 */
#include "common/offline.h"
#include "driver/main_loop.h"
#include "sound/sound_offline.h"

#include <cmath>

bool offline_frame_run(long k, double fps)
{
    // Computed from k, not added up, so rounding never accumulates: at 60 fps frames 1, 2, 3 read
    // 17, 33, 50.
    clock_virtual_ticks = (uint32_t)llround(k * 1000.0 / fps);
    return main_loop_frame();
}

int offline_frame_audio(long k, double fps, std::vector<int16_t> *audio)
{
    double rate = sound_mix_rate();
    // Rounding both ends makes neighbouring frames meet: 44100 Hz at 24 fps gives 1838, then 1837.
    int samples = (int)(llround((k + 1) * rate / fps) - llround(k * rate / fps));
    audio->resize((size_t)samples * 2);
    sound_render(audio->data(), samples);
    return samples;
}

void offline_track_close(FSOUND_STREAM *stream)
{
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
    sound_use_offline_output(false);
}

FSOUND_STREAM *offline_track_start(const std::vector<char> &mp3, int rate, int software_channels, int *channel)
{
    *channel = -1;
    sound_use_offline_output(true);
    if (mp3.empty() || !FSOUND_Init(rate, software_channels, 0)) {
        sound_use_offline_output(false);
        return nullptr;
    }
    FSOUND_STREAM *stream = FSOUND_Stream_Open(mp3.data(), FSOUND_NORMAL | FSOUND_MPEGACCURATE | FSOUND_LOADMEMORY,
                                               0, (int)mp3.size());
    if (!stream) {
        offline_track_close(nullptr);
        return nullptr;
    }
    *channel = FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1);
    // PlayEx started the channel paused.
    FSOUND_SetPaused(*channel, 0);
    return stream;
}

static signed char note_end(FSOUND_STREAM *, void *, int, void *ended)
{
    *(bool *)ended = true;
    return 1;
}

long offline_track_pull(FSOUND_STREAM *stream, int piece, long limit, bool to_the_end,
                        const OfflinePiece &each_piece)
{
    // Static because the callback stays registered after this returns.
    static bool ended;   // the end callback's flag; the layer plays one track at a time here
    ended = false;
    if (to_the_end)
        FSOUND_Stream_SetEndCallback(stream, note_end, &ended);
    std::vector<int16_t> samples((size_t)piece * 2);
    long pulled = 0;
    // Checked between whole pieces: limit 2500 with piece 1000 pulls 3000.
    while (pulled < limit && !(to_the_end && ended)) {
        sound_render(samples.data(), piece);
        pulled += piece;
        each_piece(samples.data(), piece);
    }
    return pulled;
}
