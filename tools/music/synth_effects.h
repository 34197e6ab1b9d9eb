// Whole-track effects: echo, reverb, the sidechain duck and the limiter.
#pragma once
#include "synth_voice.h"
#include <vector>

// Ping-pong echo: `delay_s` between repeats, each `feedback` as loud and a
// little darker than the one before. Adds the echoes of `in` into `out`.
void synth_echo(const SynthSound &in, double delay_s, float feedback, SynthSound &out);

// A room of eight damped comb filters and four all-passes per side, the two
// sides slightly apart. Adds the reverberation of `in` into `out`.
void synth_reverb(const SynthSound &in, float room, float damp, SynthSound &out);

// One-pole high-pass at `hz`: takes out DC and rumble below the music.
void synth_highpass(SynthSound &sound, double hz);

// The highest absolute sample within `radius_s` on either side of each
// sample, over both channels: the envelope of a signal, held across cycles.
std::vector<float> synth_peak_envelope(const SynthSound &sound, double radius_s);

// Look-ahead peak limiter: no sample leaves above its ceiling (`ceiling[i]`,
// or `ceiling[0]` for all when it holds one value); the gain comes down over
// `lookahead_s` before a peak and returns over `release_s`.
// Returns the deepest gain it applied.
float synth_limit(SynthSound &mix, const std::vector<float> &ceiling, double lookahead_s, double release_s);
