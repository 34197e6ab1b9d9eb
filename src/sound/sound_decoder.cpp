#include "sound/sound_decoder.h"
#include <mpg123.h>
#include <soxr.h>

static const size_t DECODE_BYTES = 1152 * 2 * sizeof(float) * 2;   // about two stereo frames
static const int FIRST_SAMPLES_READS = 64;   // reads allowed before the first samples

static bool sound_decoder_new_resampler(SoundDecoder *decoder)
{
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;   // silence stays exactly silent, runs repeat exactly
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    decoder->resampler = soxr_create(decoder->file_rate, decoder->mix_rate, (unsigned)decoder->file_channels,
                                     &error, &io, &quality, nullptr);
    return decoder->resampler && !error;
}

// Appends soxr's output, widened to stereo, to `pending`.
static void sound_decoder_keep(SoundDecoder *decoder, size_t frames)
{
    const int16_t *from = decoder->resampled.data();
    for (size_t i = 0; i < frames; i++) {
        int16_t left = from[i * decoder->file_channels];
        int16_t right = from[i * decoder->file_channels + decoder->file_channels - 1];
        decoder->pending.push_back(left);
        decoder->pending.push_back(right);
    }
}

// Resamples `frames` decoded frames; null input drains the resampler.
static void sound_decoder_resample(SoundDecoder *decoder, const float *input, size_t frames)
{
    size_t room = frames * (size_t)decoder->mix_rate / (size_t)decoder->file_rate + 1024;
    decoder->resampled.resize(room * decoder->file_channels);
    size_t used = 0, made = 0;
    do {
        size_t taken = 0;
        const float *at = input ? input + used * decoder->file_channels : nullptr;
        soxr_process(decoder->resampler, at, frames - used, &taken, decoder->resampled.data(), room, &made);
        used += taken;
        sound_decoder_keep(decoder, made);
    } while (input ? (used < frames || made == room) : made > 0);
}

// A format change inside the file: drain the old resampler, start a new one.
static bool sound_decoder_follow_format(SoundDecoder *decoder)
{
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(decoder->mpg, &rate, &channels, &encoding) != MPG123_OK)
        return false;
    if (rate == decoder->file_rate && channels == decoder->file_channels)
        return true;
    if (decoder->resampler) {
        sound_decoder_resample(decoder, nullptr, 0);
        soxr_delete(decoder->resampler);
    }
    decoder->file_rate = (int)rate;
    decoder->file_channels = channels;
    return sound_decoder_new_resampler(decoder);
}

static void sound_decoder_finish(SoundDecoder *decoder)
{
    if (decoder->resampler)
        sound_decoder_resample(decoder, nullptr, 0);
    decoder->finished = true;
}

int sound_decoder_step(SoundDecoder *decoder)
{
    decoder->pending.erase(decoder->pending.begin(), decoder->pending.begin() + decoder->pending_at * 2);
    decoder->pending_at = 0;
    if (decoder->finished)
        return (int)(decoder->pending.size() / 2);
    size_t bytes = 0;
    int result = mpg123_read(decoder->mpg, (unsigned char *)decoder->decoded.data(),
                             decoder->decoded.size() * sizeof(float), &bytes);
    if (result == MPG123_NEW_FORMAT && !sound_decoder_follow_format(decoder))
        result = MPG123_ERR;
    size_t frames = bytes / sizeof(float) / decoder->file_channels;
    if (frames > 0)
        sound_decoder_resample(decoder, decoder->decoded.data(), frames);
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
        sound_decoder_finish(decoder);   // the end, or damage: play what came
    return (int)(decoder->pending.size() / 2);
}

static bool sound_decoder_start(SoundDecoder *decoder)
{
    mpg123_handle *mpg = decoder->mpg;
    mpg123_param(mpg, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(mpg);
    const long *rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; i++)
        mpg123_format(mpg, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_replace_reader_handle(mpg, sound_source_read, sound_source_seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(mpg, &decoder->source) != MPG123_OK)
        return false;
    if (!sound_decoder_follow_format(decoder))
        return false;
    // A header alone proves little: random bytes can look like one. The
    // stream is accepted once a frame has really decoded to samples.
    for (int i = 0; i < FIRST_SAMPLES_READS && decoder->pending.empty() && !decoder->finished; i++)
        sound_decoder_step(decoder);
    return !decoder->pending.empty();
}

bool sound_decoder_open(SoundDecoder *decoder, int mix_rate)
{
    decoder->mpg = nullptr;
    decoder->resampler = nullptr;
    decoder->file_rate = 0;
    decoder->file_channels = 0;
    decoder->mix_rate = mix_rate;
    decoder->decoded.assign(DECODE_BYTES / sizeof(float), 0.0f);
    decoder->pending.clear();
    decoder->pending_at = 0;
    decoder->finished = false;
    int error = MPG123_OK;
    decoder->mpg = mpg123_new(nullptr, &error);
    if (decoder->mpg && sound_decoder_start(decoder))
        return true;
    sound_decoder_close(decoder);
    return false;
}

void sound_decoder_close(SoundDecoder *decoder)
{
    if (decoder->mpg) {
        mpg123_close(decoder->mpg);
        mpg123_delete(decoder->mpg);
    }
    if (decoder->resampler)
        soxr_delete(decoder->resampler);
    decoder->mpg = nullptr;
    decoder->resampler = nullptr;
    sound_source_close(&decoder->source);
}
