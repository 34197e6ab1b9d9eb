// Start-up and shut-down of the layer, and its outputs: a PulseAudio server
// (sound_pulse.cpp) or else the SDL audio device, whose callback pulls the
// mixer, and the offline pull of sound_render for capture and tests.
#include "sound/sound_internal.h"
#include "sound/sound_offline.h"
#include "sound/sound_source.h"
#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mpg123.h>

// SDL asks for this many frames at a time, where the output goes through
// SDL (no sound server, or another driver asked for).
static const int DEVICE_BUFFER_FRAMES = 1024;   // about 46 ms at 22500 Hz
// How long, in device buffers, SDL and what lies behind it hold before a
// buffer the callback has just filled starts to play: measured through SDL's
// PulseAudio driver, 0.6 of a buffer (SDL keeps one more buffer ahead of
// its own, and resamples on the way).
static const double DEVICE_BUFFERS_AHEAD = 0.6;
static const int RENDER_CHUNK_FRAMES = 1024;   // less than a ring holds

int sound_rate;
bool sound_offline;
enum SoundOutput { OUTPUT_NONE, OUTPUT_SDL, OUTPUT_PULSE };
static SoundOutput sound_output;   // the output we opened and must close (none offline)
// Steady clock, nanoseconds: when everything mixed so far will have been
// heard. Written by the thread that feeds the output before each mix, read
// by the level query.
static std::atomic<int64_t> output_heard_all_at;

static int64_t sound_clock_ns(void)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sound_output_heard_in(double seconds)
{
    output_heard_all_at.store(sound_clock_ns() + (int64_t)(seconds * 1e9), std::memory_order_relaxed);
}

int sound_output_frames_held(void)
{
    if (sound_offline)
        return 0;   // what is mixed is what is heard
    int64_t left = output_heard_all_at.load(std::memory_order_relaxed) - sound_clock_ns();
    return left > 0 ? (int)(left * (int64_t)sound_rate / 1000000000) : 0;
}

static void sound_device_callback(void *userdata, Uint8 *stream, int bytes)
{
    (void)userdata;
    int frames = bytes / (int)(2 * sizeof(int16_t));
    double buffer_seconds = (double)frames / sound_rate;
    sound_output_heard_in(buffer_seconds * DEVICE_BUFFERS_AHEAD + buffer_seconds);
    sound_mix((int16_t *)stream, frames);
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
    sound_output = OUTPUT_SDL;
    SDL_PauseAudio(0);
    return true;
}

// SDL_Quit may already have closed the device; then there is nothing to do
// and SDL's audio functions must not be called.
static void sound_device_close(void)
{
    if (sound_output == OUTPUT_PULSE)
        sound_pulse_close();
    else if (sound_output == OUTPUT_SDL && SDL_WasInit(SDL_INIT_AUDIO)) {
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    sound_output = OUTPUT_NONE;
}

// A sound server first, as a plain client of it; else SDL's audio device.
static bool sound_output_open(int mixrate)
{
    if (sound_pulse_wanted() && sound_pulse_open(mixrate)) {
        sound_output = OUTPUT_PULSE;
        return true;
    }
    return sound_device_open(mixrate);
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
    if (!sound_offline && !sound_output_open(mixrate)) {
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
