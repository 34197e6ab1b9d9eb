// Streams: an MP3 decoded ahead of the mixer into a ring of frames at the
// mixing rate. With a device, each stream has a decoder thread of its own
// that keeps the ring full and, once the mixer has taken the last frame,
// calls the end callback. Offline, sound_render fills the ring and reports
// the end itself.
#include "sound/sound_internal.h"
#include <algorithm>
#include <chrono>

static const int MIN_RING_FRAMES = 4096;
static const auto DECODER_NAP = std::chrono::milliseconds(10);

static int stream_buffer_ms = 1000;   // milliseconds kept ahead of the output

std::vector<FSOUND_STREAM *> sound_streams;

signed char FSOUND_Stream_SetBufferSize(int ms)
{
    stream_buffer_ms = std::clamp(ms, 0, 60000);
    return 1;
}

void sound_stream_fill(FSOUND_STREAM *stream)
{
    SoundDecoder *decoder = &stream->decoder;
    while (!stream->decoded_all.load(std::memory_order_relaxed)) {
        int waiting = (int)(decoder->pending.size() / 2 - decoder->pending_at);
        if (waiting == 0) {
            if (decoder->finished)
                stream->decoded_all.store(true, std::memory_order_release);
            else
                sound_decoder_step(decoder);
            continue;
        }
        int taken = sound_ring_write(&stream->ring, &decoder->pending[decoder->pending_at * 2], waiting);
        decoder->pending_at += (size_t)taken;
        if (taken < waiting)
            return;   // the ring is full
    }
}

void sound_stream_report_end(FSOUND_STREAM *stream)
{
    if (stream->end_reported.exchange(true))
        return;
    FSOUND_STREAMCALLBACK callback = stream->end_callback.load();
    if (callback)
        callback(stream, nullptr, 0, stream->end_userdata.load());
}

static void sound_stream_run(FSOUND_STREAM *stream)
{
    while (!stream->stop.load()) {
        sound_stream_fill(stream);
        if (stream->played_all.load(std::memory_order_acquire)) {
            sound_stream_report_end(stream);
            return;
        }
        std::unique_lock<std::mutex> hold(stream->wake_lock);
        stream->wake.wait_for(hold, DECODER_NAP, [stream] { return stream->stop.load(); });
    }
}

FSOUND_STREAM *FSOUND_Stream_Open(const char *name_or_data, unsigned int mode, int offset, int length)
{
    if (sound_rate == 0)
        return nullptr;
    FSOUND_STREAM *stream = new FSOUND_STREAM();
    bool opened = (mode & FSOUND_LOADMEMORY)
                      ? sound_source_open_memory(&stream->decoder.source, name_or_data, offset, length)
                      : sound_source_open_file(&stream->decoder.source, name_or_data, offset, length);
    if (!opened || !sound_decoder_open(&stream->decoder, sound_rate)) {
        delete stream;   // a failed open has released the source
        return nullptr;
    }
    int ring_frames = (int)((int64_t)stream_buffer_ms * sound_rate / 1000);
    sound_ring_create(&stream->ring, std::max(ring_frames, MIN_RING_FRAMES));
    stream->channel = -1;
    sound_stream_fill(stream);
    if (!sound_offline)
        stream->thread = std::thread(sound_stream_run, stream);
    sound_streams.push_back(stream);
    return stream;
}

signed char FSOUND_Stream_SetEndCallback(FSOUND_STREAM *stream, FSOUND_STREAMCALLBACK callback, void *userdata)
{
    if (!stream)
        return 0;
    stream->end_userdata.store(userdata);
    stream->end_callback.store(callback);
    return 1;
}

signed char FSOUND_Stream_Close(FSOUND_STREAM *stream)
{
    auto known = std::find(sound_streams.begin(), sound_streams.end(), stream);
    if (!stream || known == sound_streams.end())
        return 0;
    sound_streams.erase(known);
    sound_mixer_detach(stream);
    if (stream->thread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(stream->wake_lock);
            stream->stop.store(true);
        }
        stream->wake.notify_one();
        stream->thread.join();
    }
    sound_decoder_close(&stream->decoder);
    delete stream;
    return 1;
}
