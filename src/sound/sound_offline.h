// The sound layer without a device: capture and tests pull the mixer
// themselves, so what they hear is the same code the demo plays.
#pragma once
#include <cstdint>

// Set before FSOUND_Init: no device is opened and decoding is synchronous,
// so the same calls give the same samples every run.
void sound_use_offline_output(bool offline);

// Mixes `frames` stereo frames at the mixing rate into `out` (interleaved
// left, right) and feeds the level meters, with the same mix function the
// live outputs run. Decodes as needed first, and calls a stream's end
// callback from here once its last sample has been mixed. Writes silence
// when the layer is not initialised in offline mode.
void sound_render(int16_t *out, int frames);

// The mixing rate given to FSOUND_Init, in Hz (0 before it).
int sound_mix_rate(void);
