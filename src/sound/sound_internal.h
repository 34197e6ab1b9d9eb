// What the sound layer's own files share: the stream record, the mixer and
// the layer's state. Not for use outside src/sound.
#pragma once
#include "sound/fsound.h"
#include "sound/sound_decoder.h"
#include "sound/sound_ring.h"
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct FSOUND_STREAM {
    SoundDecoder decoder;       // touched only by whoever fills the ring
    SoundRing ring;             // decoded frames at the mixing rate
    std::thread thread;         // the decoder thread (none when offline)
    std::mutex wake_lock;
    std::condition_variable wake;
    std::atomic<bool> stop;           // the decoder thread must return
    std::atomic<bool> decoded_all;    // every frame is in the ring
    std::atomic<bool> played_all;     // the mixer has taken the last frame
    std::atomic<bool> end_reported;   // the end callback has run
    std::atomic<FSOUND_STREAMCALLBACK> end_callback;
    std::atomic<void *> end_userdata;
    int channel;                // -1 until played; main thread only
};

extern int sound_rate;                        // Hz; 0 when not initialised
extern bool sound_offline;                    // no output opened: sound_render pulls
extern std::vector<FSOUND_STREAM *> sound_streams;   // open streams, main thread only

// Mixer (sound_mixer.cpp). sound_mix is the one pull function behind every
// output: the PulseAudio client's writes, SDL's device callback and
// sound_render.
void sound_mixer_start(int channels);
void sound_mixer_stop(void);
void sound_mixer_detach(FSOUND_STREAM *stream);
void sound_mix(int16_t *out, int frames);

// Outputs (sound_device.cpp): frames that have left the mixer but are not
// heard yet, as far as the output holds them (0 offline); and, from the
// thread that feeds the output just before it mixes, how many seconds from
// now the last frame of that mix will be heard.
int sound_output_frames_held(void);
void sound_output_heard_in(double seconds);

// PulseAudio output (sound_pulse.cpp): wanted unless SDL_AUDIODRIVER names
// another driver; opening fails where no server answers, or where the
// library `sound_pulse_library` ("libpulse.so.0") cannot be loaded.
extern const char *sound_pulse_library;
bool sound_pulse_wanted(void);
bool sound_pulse_open(int rate);
void sound_pulse_close(void);

// Streams (sound_stream.cpp).
void sound_stream_fill(FSOUND_STREAM *stream);      // decodes until the ring is full
void sound_stream_report_end(FSOUND_STREAM *stream);   // the end callback, once
