// Sound as raw samples: 16-bit signed, little-endian whatever the machine,
// the channels interleaved (s16le, as ffmpeg and paplay name it). The
// capture writes the demo's mix in it, the listening tools hand the track
// to paplay in it, and the sound comparer reads it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Appends `count` samples to `file`. False when the write fails.
bool raw_sound_write(FILE *file, const int16_t *samples, size_t count);

// The whole of the file at `path` as samples. False, with errno set, when it
// cannot be read; EINVAL when its length is not a whole number of samples.
bool raw_sound_read(const std::string &path, std::vector<int16_t> *samples);
