// Output straight to a PulseAudio server (PipeWire's PulseAudio service
// too), as a plain client plays: our own thread keeps the server's buffer
// topped up in small pieces, and the server says how long it holds what we
// wrote. Through SDL 2's PulseAudio driver (under SDL 1.2's compatibility
// layer) the server held only one device buffer, refilled once it had run
// dry, and the sound dropped out whenever the machine was busy.
#include "sound/sound_internal.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <thread>

static const int PULSE_PIECE_FRAMES = 256;       // mixed and written at a time: about 11 ms at 22500 Hz
static const int PULSE_TARGET_FRAMES = 1024;     // the server's buffer for us: about 46 ms

static pa_simple *pulse_connection;
static std::thread pulse_thread;
static std::atomic<bool> pulse_stop;

// Writing blocks until the server has room. Each piece is mixed just before
// it is written, so it will be heard once what the server already holds
// has played: that moment is published before the mix feeds the meters.
static void sound_pulse_run(void)
{
    int16_t piece[PULSE_PIECE_FRAMES * 2];
    double piece_seconds = (double)PULSE_PIECE_FRAMES / sound_rate;
    int error = 0;
    while (!pulse_stop.load()) {
        pa_usec_t held = pa_simple_get_latency(pulse_connection, &error);
        if (held == (pa_usec_t)-1)
            held = 0;
        sound_output_heard_in(held / 1e6 + piece_seconds);
        sound_mix(piece, PULSE_PIECE_FRAMES);
        if (pa_simple_write(pulse_connection, piece, sizeof piece, &error) < 0)
            break;
    }
}

// PulseAudio is asked for unless SDL_AUDIODRIVER names another output (the
// dummy driver of the tests, ALSA, a file).
bool sound_pulse_wanted(void)
{
    const char *driver = getenv("SDL_AUDIODRIVER");
    return !driver || !*driver || !strcmp(driver, "pulseaudio") || !strcmp(driver, "pulse") ||
           !strcmp(driver, "pipewire");
}

bool sound_pulse_open(int rate)
{
    pa_sample_spec spec = {PA_SAMPLE_S16NE, (uint32_t)rate, 2};
    uint32_t frame_bytes = 2 * sizeof(int16_t);
    pa_buffer_attr attr = {(uint32_t)-1, PULSE_TARGET_FRAMES * frame_bytes, (uint32_t)-1,
                           PULSE_PIECE_FRAMES * frame_bytes, (uint32_t)-1};
    int error = 0;
    pulse_connection = pa_simple_new(nullptr, "Kivurel", PA_STREAM_PLAYBACK, nullptr, "Music", &spec, nullptr,
                                     &attr, &error);
    if (!pulse_connection)
        return false;
    pulse_stop.store(false);
    pulse_thread = std::thread(sound_pulse_run);
    return true;
}

void sound_pulse_close(void)
{
    if (!pulse_connection)
        return;
    pulse_stop.store(true);
    pulse_thread.join();   // a write returns within a piece
    pa_simple_free(pulse_connection);
    pulse_connection = nullptr;
}
