// The software mixer: each channel plays one stream; their frames are summed
// with clipping into stereo 16-bit output. One lock guards the channel
// table's changes: the mixer holds it while it mixes, the main thread while
// it starts or stops a channel. What the main thread does every frame
// (reading levels) takes no lock, so the audio thread, which runs at a
// higher priority, never waits for a main thread that the system has
// preempted while holding it: under load that wait was a dropout.
#include "sound/level_meter.h"
#include "sound/sound_internal.h"
#include <algorithm>
#include <cstring>

enum {
    SOUND_MAX_CHANNELS = 256,
    SOUND_MIX_CHUNK = 1024,   // frames mixed per pass
};

struct SoundChannel {
    std::atomic<FSOUND_STREAM *> stream;   // null: the channel does not exist
    std::atomic<bool> paused;
    LevelMeter meter;         // what this channel put into the mix
};

static std::mutex mixer_lock;
static SoundChannel mixer_channels[SOUND_MAX_CHANNELS];
static int mixer_channel_count;

void sound_mixer_start(int channels)
{
    std::lock_guard<std::mutex> hold(mixer_lock);
    mixer_channel_count = std::clamp(channels, 1, (int)SOUND_MAX_CHANNELS);
    for (SoundChannel &channel : mixer_channels)
        channel.stream.store(nullptr);
}

void sound_mixer_stop(void)
{
    std::lock_guard<std::mutex> hold(mixer_lock);
    for (SoundChannel &channel : mixer_channels) {
        FSOUND_STREAM *stream = channel.stream.exchange(nullptr);
        if (stream)
            stream->channel = -1;
    }
    mixer_channel_count = 0;
}

void sound_mixer_detach(FSOUND_STREAM *stream)
{
    std::lock_guard<std::mutex> hold(mixer_lock);
    if (stream->channel >= 0)
        mixer_channels[stream->channel].stream.store(nullptr);
    stream->channel = -1;
}

// Takes `frames` frames of the channel's stream into `samples` (silence
// where it has none) and notes when the stream has run out.
static void sound_mix_take(SoundChannel *channel, int16_t *samples, int frames)
{
    int got = 0;
    if (!channel->paused.load(std::memory_order_relaxed)) {
        FSOUND_STREAM *stream = channel->stream.load(std::memory_order_relaxed);
        bool all_decoded = stream->decoded_all.load(std::memory_order_acquire);
        got = sound_ring_read(&stream->ring, samples, frames);
        if (all_decoded && sound_ring_filled(&stream->ring) == 0)
            stream->played_all.store(true, std::memory_order_release);
    }
    memset(samples + got * 2, 0, (size_t)(frames - got) * 2 * sizeof(int16_t));
}

static void sound_mix_chunk(int16_t *out, int frames)
{
    int32_t sum[SOUND_MIX_CHUNK * 2] = {0};
    int16_t samples[SOUND_MIX_CHUNK * 2];
    for (int c = 0; c < mixer_channel_count; c++) {
        SoundChannel *channel = &mixer_channels[c];
        if (!channel->stream.load(std::memory_order_relaxed))
            continue;
        sound_mix_take(channel, samples, frames);
        level_meter_feed(&channel->meter, samples, frames);
        for (int i = 0; i < frames * 2; i++)
            sum[i] += samples[i];
    }
    for (int i = 0; i < frames * 2; i++)
        out[i] = (int16_t)std::clamp(sum[i], -32768, 32767);
}

void sound_mix(int16_t *out, int frames)
{
    std::lock_guard<std::mutex> hold(mixer_lock);
    for (int done = 0; done < frames; done += SOUND_MIX_CHUNK)
        sound_mix_chunk(out + done * 2, std::min(frames - done, (int)SOUND_MIX_CHUNK));
}

int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM *stream, FSOUND_DSPUNIT *dsp, signed char startpaused)
{
    (void)dsp;   // no effects
    // Before the lock: the demo tries to start a stream that did not open on
    // every frame, and that must not cost the audio thread a wait.
    if (!stream)
        return -1;
    std::lock_guard<std::mutex> hold(mixer_lock);
    if (stream->channel >= 0 || stream->played_all.load())
        return -1;   // a stream plays once, on one channel
    if (channel == FSOUND_FREE) {
        channel = 0;
        while (channel < mixer_channel_count && mixer_channels[channel].stream.load())
            channel++;
    }
    if (channel < 0 || channel >= mixer_channel_count)
        return -1;
    SoundChannel *slot = &mixer_channels[channel];
    FSOUND_STREAM *previous = slot->stream.load();
    if (previous)
        previous->channel = -1;   // the new stream takes its place
    slot->paused.store(startpaused != 0);
    level_meter_reset(&slot->meter, sound_rate);
    slot->stream.store(stream, std::memory_order_release);   // meter ready first
    stream->channel = channel;
    return channel;
}

// The channel's slot while it plays a stream, else null. Channels start and
// stop on the main thread only, so for the main thread the answer holds
// until it changes them itself.
static SoundChannel *sound_channel_find(int channel)
{
    if (channel < 0 || channel >= mixer_channel_count ||
        !mixer_channels[channel].stream.load(std::memory_order_acquire))
        return nullptr;
    return &mixer_channels[channel];
}

signed char FSOUND_SetPaused(int channel, signed char paused)
{
    SoundChannel *slot = sound_channel_find(channel);
    if (!slot)
        return 0;
    slot->paused.store(paused != 0);
    return 1;
}

// The levels of what is being heard now: the mixer is ahead of the listener
// by what the device and the sound server still hold.
signed char FSOUND_GetCurrentLevels(int channel, float *left, float *right)
{
    SoundChannel *slot = sound_channel_find(channel);
    if (!slot)
        return 0;
    float level_left = 0.0f, level_right = 0.0f;
    level_meter_read(&slot->meter, sound_output_frames_held(), &level_left, &level_right);
    if (left) *left = level_left;
    if (right) *right = level_right;
    return 1;
}
