// The whole track: every note of the score synthesized, effects, and the
// master that keeps the beat flash working.
#pragma once
#include "synth_voice.h"

// Renders the score into `out` (44.1 kHz stereo, -1 to 1), printing progress.
void music_mix_render(SynthSound &out);

// The level a kick accent ('X' at full level) reaches in the master.
const float music_kick_peak = 0.95f;
// No sample of the master goes above this, leaving room for the MP3's ripple.
const float music_master_ceiling = 0.96f;
// Gain of the sum of the instruments before its limiter.
const float music_bed_gain = 0.45f;
// Ceiling of everything under the kicks: below the flash threshold.
const float music_bed_ceiling = 0.68f;
