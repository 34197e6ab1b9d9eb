// The sound layer's stream on arbitrary bytes, offline: opened from memory
// as the demo opens its music, started paused and unpaused, mixed for a
// third of a second, measured and closed. The block is a copy of exactly the
// input's size, so any read past its end is caught.
#include "sound/fsound.h"
#include "sound/sound_offline.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

static const int MIX_RATE = 22500;                 // Hz
static const int RENDER_FRAMES = MIX_RATE / 3;     // a third of a second
static const int CHUNK_FRAMES = 750;

static int ends_reported;

static signed char count_end(FSOUND_STREAM *, void *, int, void *)
{
    ends_reported++;
    return 1;
}

static bool start_layer(void)
{
    sound_use_offline_output(true);
    return FSOUND_Init(MIX_RATE, 64, 0) != 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = start_layer();
    if (!started)
        abort();
    char *block = (char *)malloc(size ? size : 1);
    if (size)
        memcpy(block, data, size);
    FSOUND_STREAM *stream = FSOUND_Stream_Open(block, FSOUND_NORMAL | FSOUND_MPEGACCURATE | FSOUND_LOADMEMORY,
                                               0, (int)size);
    if (stream) {
        ends_reported = 0;
        FSOUND_Stream_SetEndCallback(stream, count_end, nullptr);
        int channel = FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1);
        FSOUND_SetPaused(channel, 0);
        if (channel < 0 || FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1) != -1)
            abort();   // a stream starts once
        std::vector<int16_t> out(CHUNK_FRAMES * 2);
        float left = -1, right = -1;
        for (int done = 0; done < RENDER_FRAMES; done += CHUNK_FRAMES) {
            sound_render(out.data(), CHUNK_FRAMES);
            FSOUND_GetCurrentLevels(channel, &left, &right);
            if (!(left >= 0 && left <= 1 && right >= 0 && right <= 1))
                abort();   // levels stay within full scale
        }
        if (ends_reported > 1)
            abort();   // the end is reported once
        FSOUND_Stream_Close(stream);
    }
    free(block);
    return 0;
}
