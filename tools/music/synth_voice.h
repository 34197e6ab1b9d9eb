// The instruments: each note of the score rendered on its own into a short
// stereo buffer, which the arrangement adds into the mix.
#pragma once
#include "score.h"
#include <vector>

struct SynthSound {
    std::vector<float> left, right;
};

// Renders `note` from its start; the buffer holds the release tail too.
// `seed` makes the note's noise and oscillator phases repeatable.
void synth_voice_render(const ScoreNote &note, unsigned seed, SynthSound &out);

// Drum one-shots, made once; velocity and placement are the mixer's job.
void synth_drum_render(ScoreVoice voice, unsigned seed, SynthSound &out);

// Fades the last `seconds` of `sound` to silence.
void synth_fade_end(SynthSound &sound, double seconds);
