// One MP3 stream's decoding: libmpg123 turns the source's bytes into float
// samples at the file's own rate and layout, libsoxr resamples them to the
// mixing rate, and the result waits in `pending` as stereo 16-bit frames
// (a mono file sounds on both sides).
#pragma once
#include "sound/sound_source.h"
#include <cstddef>
#include <cstdint>
#include <vector>

struct mpg123_handle_struct;
struct soxr;

struct SoundDecoder {
    SoundSource source;
    mpg123_handle_struct *mpg;
    soxr *resampler;
    int file_rate;                  // Hz
    int file_channels;              // 1 or 2
    int mix_rate;                   // Hz
    std::vector<int16_t> resampled; // soxr output, file layout
    std::vector<int16_t> pending;   // stereo frames not yet handed on
    size_t pending_at;              // frames of `pending` already handed on
    bool finished;                  // the source is used up and flushed
    bool clean_end;                 // it ended at the end of the data, not at damage
    int frames_decoded;             // MPEG frames that gave samples
};

// Starts decoding `decoder->source` (already opened) for output at
// `mix_rate` Hz. Succeeds only when a first frame has decoded to samples;
// those wait in `pending`. On failure everything is released.
bool sound_decoder_open(SoundDecoder *decoder, int mix_rate);

// Decodes the next frame into `pending` (after dropping what was handed
// on). Returns the frames now pending; 0 once `finished`.
int sound_decoder_step(SoundDecoder *decoder);

// Releases the decoder and closes its source.
void sound_decoder_close(SoundDecoder *decoder);
