#include "synth_osc.h"
#include <cmath>

float synth_noise(SynthRng &rng)
{
    uint32_t x = rng.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng.state = x;
    return (float)((x >> 8) * (2.0 / 16777216.0) - 1.0);
}

// The polynomial correction that rounds off a unit step at phase 0, spread
// over one sample on each side: it removes most of the aliasing of a naive
// sawtooth or pulse.
static double polyblep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

static double advance(SynthOsc &osc, double dt)
{
    double t = osc.phase;
    osc.phase += dt;
    if (osc.phase >= 1.0) osc.phase -= std::floor(osc.phase);
    return t;
}

float synth_saw(SynthOsc &osc, double hz)
{
    double dt = hz / synth_rate;
    double t = advance(osc, dt);
    return (float)(2.0 * t - 1.0 - polyblep(t, dt));
}

float synth_pulse(SynthOsc &osc, double hz, double width)
{
    double dt = hz / synth_rate;
    double t = advance(osc, dt);
    double t2 = t + 1.0 - width;
    t2 -= std::floor(t2);
    double up = 2.0 * t - 1.0 - polyblep(t, dt);
    double shifted = 2.0 * t2 - 1.0 - polyblep(t2, dt);
    return (float)(up - shifted);  // 2w - 2 for the first `width` of the cycle, 2w after: no DC
}

float synth_sine(SynthOsc &osc, double hz)
{
    double t = advance(osc, hz / synth_rate);
    return (float)std::sin(t * 6.283185307179586);
}

double synth_note_hz(double midi_note)
{
    return 440.0 * std::pow(2.0, (midi_note - 69.0) / 12.0);
}
