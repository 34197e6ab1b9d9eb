/*
 * Passes stereo frames from one writer to one reader without a lock: `written` and `read` count
 * frames since creation, and their difference is what waits.
 */
#include "sound/sound_ring.h"
#include <algorithm>
#include <cstring>

void sound_ring_create(SoundRing *ring, int capacity)
{
    ring->samples.assign((size_t)capacity * 2, 0);
    ring->capacity = capacity;
    ring->written.store(0);
    ring->read.store(0);
}

int sound_ring_filled(const SoundRing *ring)
{
    return (int)(ring->written.load(std::memory_order_acquire) - ring->read.load(std::memory_order_acquire));
}

int sound_ring_write(SoundRing *ring, const int16_t *frames_in, int frames)
{
    uint64_t written = ring->written.load(std::memory_order_relaxed);
    // Takes only what fits: with capacity 1000, written 2900 and read 2100, 800 wait, so at most
    // 200 go in.
    int count = std::min(frames, ring->capacity - (int)(written - ring->read.load(std::memory_order_acquire)));
    for (int done = 0; done < count;) {
        int at = (int)((written + done) % ring->capacity);
        // A block that wraps takes two copies: 150 frames from slot 900 of 1000 go as 100, then
        // 50.
        int run = std::min(count - done, ring->capacity - at);
        memcpy(&ring->samples[(size_t)at * 2], frames_in + (size_t)done * 2, (size_t)run * 2 * sizeof(int16_t));
        done += run;
    }
    // Published after the copies, so a reader that sees the new count also sees the frames.
    ring->written.store(written + count, std::memory_order_release);
    return count;
}

int sound_ring_read(SoundRing *ring, int16_t *frames_out, int frames)
{
    uint64_t read = ring->read.load(std::memory_order_relaxed);
    int count = std::min(frames, (int)(ring->written.load(std::memory_order_acquire) - read));
    for (int done = 0; done < count;) {
        int at = (int)((read + done) % ring->capacity);
        int run = std::min(count - done, ring->capacity - at);
        memcpy(frames_out + (size_t)done * 2, &ring->samples[(size_t)at * 2], (size_t)run * 2 * sizeof(int16_t));
        done += run;
    }
    // Moved last: any earlier, the writer could overwrite frames still being copied out.
    ring->read.store(read + count, std::memory_order_release);
    return count;
}
