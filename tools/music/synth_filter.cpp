/*
 * Shapes sound one sample at a time, with all state kept in structs the caller owns. Tuning writes
 * only a filter's coefficients, so a voice can sweep the cutoff mid-note while the integrators
 * carry on undisturbed. An envelope is built once from times in seconds, then stepped with the
 * gate, which decides between rising or decaying and releasing.
 */
#include "synth_filter.h"
#include "synth_osc.h"
#include <cmath>

void synth_svf_tune(SynthSvf &f, double cutoff_hz, double q)
{
    double top = synth_rate * 0.45;
    if (cutoff_hz > top) cutoff_hz = top;
    if (cutoff_hz < 10.0) cutoff_hz = 10.0;
    f.g = (float)std::tan(3.141592653589793 * cutoff_hz / synth_rate);
    f.k = (float)(1.0 / q);
}

SynthSvfOut synth_svf_step(SynthSvf &f, float in)
{
    float a1 = 1.0f / (1.0f + f.g * (f.g + f.k));
    float a2 = f.g * a1;
    float a3 = f.g * a2;
    float v3 = in - f.ic2;
    float v1 = a1 * f.ic1 + a2 * v3;
    float v2 = f.ic2 + a2 * f.ic1 + a3 * v3;
    f.ic1 = 2.0f * v1 - f.ic1;
    f.ic2 = 2.0f * v2 - f.ic2;
    return SynthSvfOut{v2, v1, in - f.k * v1 - v2};
}

float synth_decay_coef(float seconds)
{
    return (float)std::exp(-1.0 / (seconds * synth_rate));
}

float synth_saturate(float x)
{
    return (float)std::tanh((double)x);
}

SynthEnv synth_env(float attack_s, float decay_s, float sustain, float release_s)
{
    SynthEnv env;
    env.attack_step = (float)(1.0 / (attack_s * synth_rate + 1.0));
    env.decay_coef = synth_decay_coef(decay_s);
    env.sustain = sustain;
    env.release_coef = synth_decay_coef(release_s);
    env.value = 0.0f;
    env.rising = true;
    return env;
}

float synth_env_step(SynthEnv &env, bool gate)
{
    // Release shrinks the current value, wherever the attack or decay left it, so a gate that
    // closes early makes no jump.
    if (!gate) {
        env.value *= env.release_coef;
        return env.value;
    }
    if (env.rising) {
        env.value += env.attack_step;
        if (env.value >= 1.0f) {
            env.value = 1.0f;
            env.rising = false;
        }
        return env.value;
    }
    env.value = env.sustain + (env.value - env.sustain) * env.decay_coef;
    return env.value;
}
