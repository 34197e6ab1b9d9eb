#include "sound/sound_decoder.h"
#include <mpg123.h>
#include <soxr.h>

static const int FIRST_FRAMES_CHECKED = 3;   // frames that must decode in a row
static const int FIRST_FRAMES_READS = 16;    // decode calls allowed for them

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

// Decodes one frame into `pending`. Returns mpg123's result.
static int sound_decoder_frame(SoundDecoder *decoder)
{
    off_t frame_number = 0;
    unsigned char *audio = nullptr;
    size_t bytes = 0;
    int result = mpg123_decode_frame(decoder->mpg, &frame_number, &audio, &bytes);
    if (result == MPG123_NEW_FORMAT && !sound_decoder_follow_format(decoder))
        return MPG123_ERR;
    size_t frames = bytes / sizeof(float) / decoder->file_channels;
    if (result == MPG123_OK && frames > 0) {
        sound_decoder_resample(decoder, (const float *)audio, frames);
        decoder->frames_decoded++;
    }
    return result;
}

int sound_decoder_step(SoundDecoder *decoder)
{
    decoder->pending.erase(decoder->pending.begin(), decoder->pending.begin() + decoder->pending_at * 2);
    decoder->pending_at = 0;
    if (!decoder->finished) {
        int result = sound_decoder_frame(decoder);
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            sound_decoder_finish(decoder);   // the end, or damage: play what came
        decoder->clean_end = result == MPG123_DONE;
    }
    return (int)(decoder->pending.size() / 2);
}

// Random bytes can hold something that passes for a frame header, and even
// decode once. A stream counts as MP3 when its first frames decode one after
// another without a search for the next header (or it ends cleanly after
// one); after that, damage is skipped over as usual.
static bool sound_decoder_check_start(SoundDecoder *decoder)
{
    mpg123_param(decoder->mpg, MPG123_ADD_FLAGS, MPG123_NO_RESYNC, 0);
    for (int i = 0; i < FIRST_FRAMES_READS && !decoder->finished && decoder->frames_decoded < FIRST_FRAMES_CHECKED; i++)
        sound_decoder_step(decoder);
    mpg123_param(decoder->mpg, MPG123_REMOVE_FLAGS, MPG123_NO_RESYNC, 0);
    bool whole = decoder->frames_decoded >= FIRST_FRAMES_CHECKED;
    bool short_and_clean = decoder->frames_decoded > 0 && decoder->finished && decoder->clean_end;
    return (whole || short_and_clean) && !decoder->pending.empty();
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
    return sound_decoder_follow_format(decoder) && sound_decoder_check_start(decoder);
}

bool sound_decoder_open(SoundDecoder *decoder, int mix_rate)
{
    decoder->mpg = nullptr;
    decoder->resampler = nullptr;
    decoder->file_rate = 0;
    decoder->file_channels = 0;
    decoder->mix_rate = mix_rate;
    decoder->frames_decoded = 0;
    decoder->clean_end = false;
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
