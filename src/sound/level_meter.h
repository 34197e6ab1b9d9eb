// Peak meter over a stretch of a stereo signal. The mixer feeds it on the
// audio thread and FSOUND_GetCurrentLevels reads it on the main thread
// without a lock: the reader sees only the atomics (slice peaks and the
// count of completed slices), so the audio thread never waits for it.
#pragma once
#include <atomic>
#include <cstdint>

enum {
    LEVEL_METER_SLICES = 128,       // ring of slice peaks (a power of two): 640 ms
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

// Peak absolute sample of each side over about 20 ms of completed slices,
// as a fraction of full scale: 32768 gives 1.0, silence 0. The window ends
// `held_frames` before the newest frame fed (0: at the newest), so that a
// reader can skip what has been mixed but is not yet heard; it reaches back
// at most as far as the ring holds.
void level_meter_read(const LevelMeter *meter, int held_frames, float *left, float *right);
