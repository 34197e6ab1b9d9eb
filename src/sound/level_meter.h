// Peak meter over the last stretch of a stereo signal. The mixer feeds it on
// the audio thread and FSOUND_GetCurrentLevels reads it on the main thread,
// both holding the mixer's lock. The slice peaks are atomics as well, so a
// read would see whole values even without that lock.
#pragma once
#include <atomic>
#include <cstdint>

enum {
    LEVEL_METER_SLICES = 64,        // ring of slice peaks (a power of two)
    LEVEL_METER_WINDOW_SLICES = 4,  // slices read together: about 20 ms
};

struct LevelMeter {
    int slice_frames;               // frames per slice: 5 ms at the rate
    // Packed peaks per slice: left in the low 16 bits, right in the high.
    std::atomic<uint32_t> slice_peaks[LEVEL_METER_SLICES];
    std::atomic<uint32_t> slices_done;    // slices completed so far
    // Writer-only state: the slice being filled.
    int partial_frames;
    int partial_left, partial_right;      // peaks of the partial slice
};

// Empties the meter and sets its slice length for `rate` Hz.
void level_meter_reset(LevelMeter *meter, int rate);

// Adds `frames` interleaved stereo frames (left, right) to the meter.
void level_meter_feed(LevelMeter *meter, const int16_t *samples, int frames);

// Adds `frames` of silence.
void level_meter_feed_silence(LevelMeter *meter, int frames);

// Peak absolute sample of each side over the last completed slices (about
// 20 ms), as a fraction of full scale: 32768 gives 1.0, silence 0.
void level_meter_read(const LevelMeter *meter, float *left, float *right);
