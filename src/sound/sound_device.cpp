// Start-up and shut-down of the layer, and its two outputs: the SDL audio
// device, whose callback pulls the mixer, and the offline pull of
// sound_render for capture and tests.
#include "sound/sound_internal.h"
#include "sound/sound_offline.h"
#include "sound/sound_source.h"
#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mpg123.h>

static const int DEVICE_BUFFER_FRAMES = 512;   // about 23 ms at 22500 Hz
static const int RENDER_CHUNK_FRAMES = 1024;   // less than a ring holds

int sound_rate;
bool sound_offline;
static bool device_open;   // we opened SDL audio and have not closed it

static void sound_device_callback(void *userdata, Uint8 *stream, int bytes)
{
    (void)userdata;
    sound_mix((int16_t *)stream, bytes / (int)(2 * sizeof(int16_t)));
}

// Standard output belongs to the program; a viewer without sound output
// still learns why nothing plays and what to do about it.
static void sound_device_report_failure(void)
{
    fprintf(stderr, "kivurel: no sound output could be opened (%s); check that the sound server or "
                    "sound device works, or set SDL_AUDIODRIVER=dummy to watch without sound\n",
            SDL_GetError());
}

static bool sound_device_open(int mixrate)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        sound_device_report_failure();
        return false;
    }
    SDL_AudioSpec wanted;
    memset(&wanted, 0, sizeof wanted);
    wanted.freq = mixrate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = DEVICE_BUFFER_FRAMES;
    wanted.callback = sound_device_callback;
    // No obtained format: SDL converts our exact format to whatever the hardware takes.
    if (SDL_OpenAudio(&wanted, nullptr) < 0) {
        sound_device_report_failure();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device_open = true;
    SDL_PauseAudio(0);
    return true;
}

// SDL_Quit may already have closed the device; then there is nothing to do
// and SDL's audio functions must not be called.
static void sound_device_close(void)
{
    if (device_open && SDL_WasInit(SDL_INIT_AUDIO)) {
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    device_open = false;
}

signed char FSOUND_Init(int mixrate, int maxsoftwarechannels, unsigned int flags)
{
    (void)flags;
    if (sound_rate != 0)
        FSOUND_Close();
    if (mixrate < 4000 || mixrate > 192000 || maxsoftwarechannels < 1)
        return 0;
    mpg123_init();
    sound_mixer_start(maxsoftwarechannels);
    sound_rate = mixrate;
    if (!sound_offline && !sound_device_open(mixrate)) {
        sound_mixer_stop();
        sound_rate = 0;
        return 0;
    }
    return 1;
}

void FSOUND_Close(void)
{
    if (sound_rate == 0)
        return;
    sound_device_close();   // first: the callback stops pulling
    while (!sound_streams.empty())
        FSOUND_Stream_Close(sound_streams.back());
    sound_mixer_stop();
    sound_rate = 0;
}

void FSOUND_File_SetCallbacks(FSOUND_OPENCALLBACK open, FSOUND_CLOSECALLBACK close,
                              FSOUND_READCALLBACK read, FSOUND_SEEKCALLBACK seek,
                              FSOUND_TELLCALLBACK tell)
{
    sound_source_set_callbacks(open, close, read, seek, tell);
}

void sound_use_offline_output(bool offline)
{
    sound_offline = offline;
}

int sound_mix_rate(void)
{
    return sound_rate;
}

void sound_render(int16_t *out, int frames)
{
    if (sound_rate == 0 || !sound_offline) {
        memset(out, 0, (size_t)frames * 2 * sizeof(int16_t));
        return;
    }
    for (int done = 0; done < frames; done += RENDER_CHUNK_FRAMES) {
        int chunk = std::min(frames - done, RENDER_CHUNK_FRAMES);
        for (FSOUND_STREAM *stream : sound_streams)
            sound_stream_fill(stream);
        sound_mix(out + done * 2, chunk);
        for (FSOUND_STREAM *stream : sound_streams)
            if (stream->played_all.load())
                sound_stream_report_end(stream);
    }
}
