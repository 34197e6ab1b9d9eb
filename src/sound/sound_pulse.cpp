// Output straight to a PulseAudio server (PipeWire's PulseAudio service
// too), as a plain client plays: the server asks for audio whenever its
// buffer for us has room for a small piece, our own thread answers from the
// mixer at once, and the server says how long it holds what we wrote.
// Through SDL 2's PulseAudio driver (under SDL 1.2's compatibility layer)
// the server held only one device buffer, refilled once it had run dry, and
// the sound dropped out whenever the machine was busy.
//
// libpulse is loaded when the output opens, not linked: where it is not
// installed (a pure ALSA system), this output is skipped and SDL's device
// plays, as where no server answers.
#include "sound/sound_internal.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pulse/pulseaudio.h>
#include <thread>

static const int PULSE_PIECE_FRAMES = 256;     // the smallest request: about 11 ms at 22500 Hz
static const int PULSE_TARGET_FRAMES = 2048;   // the server's buffer for us: about 91 ms
static const int FRAME_BYTES = 2 * sizeof(int16_t);

static pa_mainloop *pulse_loop;
static pa_context *pulse_context;
static pa_stream *pulse_stream;
static std::thread pulse_thread;
static std::atomic<bool> pulse_stop;

// The libpulse functions this output calls, resolved from the library each
// time the output opens (before its thread starts). The library stays loaded
// for the rest of the run.
static struct {
    decltype(&pa_mainloop_new) mainloop_new;
    decltype(&pa_mainloop_get_api) mainloop_get_api;
    decltype(&pa_mainloop_iterate) mainloop_iterate;
    decltype(&pa_mainloop_wakeup) mainloop_wakeup;
    decltype(&pa_mainloop_free) mainloop_free;
    decltype(&pa_context_new) context_new;
    decltype(&pa_context_connect) context_connect;
    decltype(&pa_context_get_state) context_get_state;
    decltype(&pa_context_disconnect) context_disconnect;
    decltype(&pa_context_unref) context_unref;
    decltype(&pa_stream_new) stream_new;
    decltype(&pa_stream_set_write_callback) stream_set_write_callback;
    decltype(&pa_stream_connect_playback) stream_connect_playback;
    decltype(&pa_stream_get_state) stream_get_state;
    decltype(&pa_stream_get_latency) stream_get_latency;
    decltype(&pa_stream_write) stream_write;
    decltype(&pa_stream_disconnect) stream_disconnect;
    decltype(&pa_stream_unref) stream_unref;
} pa;

const char *sound_pulse_library = "libpulse.so.0";

template <typename Function> static bool sound_pulse_resolve(void *library, Function &function, const char *name)
{
    function = (Function)dlsym(library, name);
    return function != nullptr;
}

#define PULSE_RESOLVE(name) sound_pulse_resolve(library, pa.name, "pa_" #name)

// True once every function is resolved; false where the library or one of
// its functions is missing. Loading again only counts up the library's
// references.
static bool sound_pulse_load(void)
{
    void *library = dlopen(sound_pulse_library, RTLD_NOW | RTLD_LOCAL);
    return library && PULSE_RESOLVE(mainloop_new) && PULSE_RESOLVE(mainloop_get_api) &&
           PULSE_RESOLVE(mainloop_iterate) && PULSE_RESOLVE(mainloop_wakeup) && PULSE_RESOLVE(mainloop_free) &&
           PULSE_RESOLVE(context_new) && PULSE_RESOLVE(context_connect) && PULSE_RESOLVE(context_get_state) &&
           PULSE_RESOLVE(context_disconnect) && PULSE_RESOLVE(context_unref) && PULSE_RESOLVE(stream_new) &&
           PULSE_RESOLVE(stream_set_write_callback) && PULSE_RESOLVE(stream_connect_playback) &&
           PULSE_RESOLVE(stream_get_state) && PULSE_RESOLVE(stream_get_latency) && PULSE_RESOLVE(stream_write) &&
           PULSE_RESOLVE(stream_disconnect) && PULSE_RESOLVE(stream_unref);
}

// Each piece is mixed right before it is written, and will be heard once
// what the server already holds has played: that moment is published
// before the mix feeds the level meters.
static void sound_pulse_write(pa_stream *stream, size_t bytes, void *userdata)
{
    (void)userdata;
    int16_t piece[PULSE_PIECE_FRAMES * 2];
    for (int frames = (int)(bytes / FRAME_BYTES); frames > 0;) {
        int now = std::min(frames, PULSE_PIECE_FRAMES);
        pa_usec_t held = 0;
        int negative = 0;
        if (pa.stream_get_latency(stream, &held, &negative) < 0 || negative)
            held = 0;
        sound_output_heard_in(held / 1e6 + (double)now / sound_rate);
        sound_mix(piece, now);
        pa.stream_write(stream, piece, (size_t)now * FRAME_BYTES, nullptr, 0, PA_SEEK_RELATIVE);
        frames -= now;
    }
}

static void sound_pulse_run(void)
{
    while (!pulse_stop.load() && pa.mainloop_iterate(pulse_loop, 1, nullptr) >= 0) {
    }
}

// 1 once ready, -1 once failed, 0 while connecting.
static int sound_pulse_context_state(void)
{
    pa_context_state_t state = pa.context_get_state(pulse_context);
    return state == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(state) ? 0 : -1;
}

static int sound_pulse_stream_state(void)
{
    pa_stream_state_t state = pa.stream_get_state(pulse_stream);
    return state == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(state) ? 0 : -1;
}

// Runs the loop until `state` has settled: true when ready.
static bool sound_pulse_wait_ready(int (*state)(void))
{
    int now;
    while ((now = state()) == 0)
        if (pa.mainloop_iterate(pulse_loop, 1, nullptr) < 0)
            return false;
    return now > 0;
}

static bool sound_pulse_connect(int rate)
{
    pa_sample_spec format = {PA_SAMPLE_S16NE, (uint32_t)rate, 2};
    pa_buffer_attr attr = {(uint32_t)-1, PULSE_TARGET_FRAMES * FRAME_BYTES, (uint32_t)-1,
                           PULSE_PIECE_FRAMES * FRAME_BYTES, (uint32_t)-1};
    pulse_context = pa.context_new(pa.mainloop_get_api(pulse_loop), "Kivurel");
    if (!pulse_context || pa.context_connect(pulse_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0 ||
        !sound_pulse_wait_ready(sound_pulse_context_state))
        return false;
    pulse_stream = pa.stream_new(pulse_context, "Music", &format, nullptr);
    if (!pulse_stream)
        return false;
    pa.stream_set_write_callback(pulse_stream, sound_pulse_write, nullptr);
    pa_stream_flags_t flags = (pa_stream_flags_t)(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                  PA_STREAM_AUTO_TIMING_UPDATE);
    return pa.stream_connect_playback(pulse_stream, nullptr, &attr, flags, nullptr, nullptr) == 0 &&
           sound_pulse_wait_ready(sound_pulse_stream_state);
}

// PulseAudio is asked for unless SDL_AUDIODRIVER names another output (the
// dummy driver of the tests, ALSA, a file).
bool sound_pulse_wanted(void)
{
    const char *driver = getenv("SDL_AUDIODRIVER");
    return !driver || !*driver || !strcmp(driver, "pulseaudio") || !strcmp(driver, "pulse") ||
           !strcmp(driver, "pipewire");
}

static void sound_pulse_release(void)
{
    if (pulse_stream) {
        pa.stream_disconnect(pulse_stream);
        pa.stream_unref(pulse_stream);
    }
    if (pulse_context) {
        pa.context_disconnect(pulse_context);
        pa.context_unref(pulse_context);
    }
    if (pulse_loop)
        pa.mainloop_free(pulse_loop);
    pulse_stream = nullptr;
    pulse_context = nullptr;
    pulse_loop = nullptr;
}

bool sound_pulse_open(int rate)
{
    if (!sound_pulse_load())
        return false;
    pulse_loop = pa.mainloop_new();
    if (!pulse_loop || !sound_pulse_connect(rate)) {
        sound_pulse_release();
        return false;
    }
    pulse_stop.store(false);
    pulse_thread = std::thread(sound_pulse_run);
    // A program that exits without FSOUND_Close still stops the thread
    // first (a running std::thread at exit would abort the process).
    static bool close_at_exit = false;
    if (!close_at_exit)
        atexit(sound_pulse_close);
    close_at_exit = true;
    return true;
}

void sound_pulse_close(void)
{
    if (!pulse_loop)
        return;
    pulse_stop.store(true);
    pa.mainloop_wakeup(pulse_loop);
    pulse_thread.join();
    sound_pulse_release();
}
