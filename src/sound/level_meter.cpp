/*
 * Reduces a stereo signal to one peak pair per 5 ms slice and reports the loudest of a few recent
 * slices. Sound and silence both fill a partial slice that belongs to the writer; once full, it is
 * packed into one atomic word in the ring and the slice count goes up. The reader starts from that
 * count and works backwards, so it does not see the partial slice. level_meter_reset has to come
 * first, because the other functions depend on slice_frames.
 */
#include "sound/level_meter.h"
#include <algorithm>
#include <cstdlib>

static const int SLICES_PER_SECOND = 200;   // 5 ms slices

void level_meter_reset(LevelMeter *meter, int rate)
{
    // At least 1: a length of 0 would never match the frame count in feeding and would divide by
    // zero in reading.
    meter->slice_frames = rate / SLICES_PER_SECOND > 0 ? rate / SLICES_PER_SECOND : 1;
    for (auto &peak : meter->slice_peaks)
        peak.store(0, std::memory_order_relaxed);
    meter->slices_done.store(0, std::memory_order_release);
    meter->partial_frames = 0;
    meter->partial_left = 0;
    meter->partial_right = 0;
}

static void level_meter_close_slice(LevelMeter *meter)
{
    uint32_t done = meter->slices_done.load(std::memory_order_relaxed);
    uint32_t packed = (uint32_t)meter->partial_left | ((uint32_t)meter->partial_right << 16);
    meter->slice_peaks[done % LEVEL_METER_SLICES].store(packed, std::memory_order_relaxed);
    // Release pairs with the reader's acquire load: whoever sees the new count also sees the peak
    // stored just before it.
    meter->slices_done.store(done + 1, std::memory_order_release);
    meter->partial_frames = 0;
    meter->partial_left = 0;
    meter->partial_right = 0;
}

// Absolute value of a sample, with -32768 kept as 32768 (fits 16 bits).
static int level_meter_magnitude(int16_t sample)
{
    return std::abs((int)sample);
}

void level_meter_feed(LevelMeter *meter, const int16_t *samples, int frames)
{
    for (int i = 0; i < frames; i++) {
        int left = level_meter_magnitude(samples[2 * i]);
        int right = level_meter_magnitude(samples[2 * i + 1]);
        if (left > meter->partial_left) meter->partial_left = left;
        if (right > meter->partial_right) meter->partial_right = right;
        if (++meter->partial_frames == meter->slice_frames)
            level_meter_close_slice(meter);
    }
}

void level_meter_feed_silence(LevelMeter *meter, int frames)
{
    while (frames > 0) {
        // Silence raises no peak, so whole stretches are skipped. With 220-frame slices and 200
        // frames already filled, 500 frames go in as 20, 220, 220 and 40.
        int step = meter->slice_frames - meter->partial_frames;
        if (step > frames) step = frames;
        meter->partial_frames += step;
        frames -= step;
        if (meter->partial_frames == meter->slice_frames)
            level_meter_close_slice(meter);
    }
}

void level_meter_read(const LevelMeter *meter, int held_frames, float *left, float *right)
{
    uint32_t done = meter->slices_done.load(std::memory_order_acquire);
    // Whole slices held back, to the nearest; the ring's oldest slices may
    // be overwritten while we read, so stay one window clear of them.
    int held = (std::max(held_frames, 0) + meter->slice_frames / 2) / meter->slice_frames;
    held = std::min(held, LEVEL_METER_SLICES - 2 * LEVEL_METER_WINDOW_SLICES);
    // Stops at 0, since the unsigned subtraction would wrap; with no slices left, both levels read
    // 0.
    done = done > (uint32_t)held ? done - (uint32_t)held : 0;
    uint32_t count = std::min(done, (uint32_t)LEVEL_METER_WINDOW_SLICES);
    int peak_left = 0, peak_right = 0;
    for (uint32_t i = 1; i <= count; i++) {
        uint32_t packed = meter->slice_peaks[(done - i) % LEVEL_METER_SLICES].load(std::memory_order_relaxed);
        int slice_left = (int)(packed & 0xffff), slice_right = (int)(packed >> 16);
        if (slice_left > peak_left) peak_left = slice_left;
        if (slice_right > peak_right) peak_right = slice_right;
    }
    *left = (float)peak_left / 32768.0f;
    *right = (float)peak_right / 32768.0f;
}
