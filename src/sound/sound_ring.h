// A ring of stereo 16-bit frames between one writer (the decoder) and one
// reader (the mixer). The two positions are atomics; nothing else is shared.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

struct SoundRing {
    std::vector<int16_t> samples;       // capacity * 2, interleaved left, right
    int capacity;                        // frames
    std::atomic<uint64_t> written;       // frames written since the start
    std::atomic<uint64_t> read;          // frames read since the start
};

void sound_ring_create(SoundRing *ring, int capacity);
int sound_ring_filled(const SoundRing *ring);   // frames waiting to be read

// Writer side: copies up to `frames` frames in, returns how many fitted.
int sound_ring_write(SoundRing *ring, const int16_t *frames_in, int frames);

// Reader side: copies up to `frames` frames out, returns how many there were.
int sound_ring_read(SoundRing *ring, int16_t *frames_out, int frames);
