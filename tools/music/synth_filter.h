// Filters and envelopes for the voices.
#pragma once

// State-variable filter in the trapezoidal (zero-delay feedback) form: it
// stays stable and in tune right up to the top of the band.
struct SynthSvf {
    float ic1, ic2;      // integrator states
    float g, k;          // tuning: g = tan(pi fc / rate), k = 1 / Q
};
struct SynthSvfOut {
    float low, band, high;
};
void synth_svf_tune(SynthSvf &f, double cutoff_hz, double q);
SynthSvfOut synth_svf_step(SynthSvf &f, float in);

// Attack-decay-sustain-release envelope, stepped once per sample.
struct SynthEnv {
    float attack_step;   // level per sample while rising
    float decay_coef;    // per-sample pull toward the sustain level
    float sustain;       // level, 0 to 1
    float release_coef;  // per-sample factor after the gate closes
    float value;
    bool rising;
};
SynthEnv synth_env(float attack_s, float decay_s, float sustain, float release_s);
float synth_env_step(SynthEnv &env, bool gate);

// Per-sample factor of an exponential decay with the given time constant.
float synth_decay_coef(float seconds);

// Soft saturation, tanh(x), as tanhf gives it where it is correctly rounded:
// glibc 2.41's is, 2.36's is not, and a last bit apart in the track makes
// LAME code frames otherwise. Computed in double and rounded once, it is
// the same float on both.
float synth_saturate(float x);
