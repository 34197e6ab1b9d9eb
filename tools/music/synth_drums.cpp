// Drum one-shots, built from sines, noise and filters.
#include "synth_filter.h"
#include "synth_osc.h"
#include "synth_voice.h"
#include <algorithm>
#include <cmath>

static void make_mono(SynthSound &out, double seconds)
{
    size_t n = (size_t)(seconds * synth_rate);
    out.left.assign(n, 0.0f);
    out.right.assign(n, 0.0f);
}

// Pitch falling fast from a click to a low body. The attack holds full level
// for `kick_hold` seconds, then drops to a body at 40%: a short, clear
// peak for the beat flash over a long, soft tail.
const double kick_hold = 0.018;  // seconds

static void drum_kick(SynthSound &out, SynthRng &rng)
{
    make_mono(out, 0.45);
    SynthOsc body{0.0};
    SynthSvf click{};
    synth_svf_tune(click, 3000.0, 0.7);
    float peak = 0.0f;
    for (size_t i = 0; i < out.left.size(); i++) {
        double t = i / synth_rate;
        double hz = 47.0 + 125.0 * std::exp(-t / 0.028) + 400.0 * std::exp(-t / 0.0025);
        double amp = t < kick_hold ? 1.0 : 0.6 * std::exp(-(t - kick_hold) / 0.006) + 0.4 * std::exp(-t / 0.18);
        double fade = std::min(1.0, (0.45 - t) / 0.05);
        float noise = synth_svf_step(click, synth_noise(rng)).low * (float)std::exp(-t / 0.003);
        float x = (float)(std::tanh(0.8 * synth_sine(body, hz) * amp) * fade) + 0.25f * noise;
        out.left[i] = x;
        peak = std::max(peak, std::fabs(x));
    }
    for (float &x : out.left) x /= peak;
    out.right = out.left;
}

static void drum_snare(SynthSound &out, SynthRng &rng)
{
    make_mono(out, 0.4);
    SynthOsc tone{0.0};
    SynthSvf hiss{};
    synth_svf_tune(hiss, 4200.0, 0.6);
    for (size_t i = 0; i < out.left.size(); i++) {
        double t = i / synth_rate;
        double hz = 180.0 + 90.0 * std::exp(-t / 0.015);
        float body = synth_sine(tone, hz) * (float)std::exp(-t / 0.045);
        float noise = synth_svf_step(hiss, synth_noise(rng)).band * (float)std::exp(-t / 0.11);
        out.left[i] = 0.55f * body + 1.1f * noise;
    }
    out.right = out.left;
}

// Three quick bursts and a tail: hands that do not quite meet together.
static void drum_clap(SynthSound &out, SynthRng &rng)
{
    make_mono(out, 0.45);
    SynthSvf band{};
    synth_svf_tune(band, 1300.0, 1.6);
    for (size_t i = 0; i < out.left.size(); i++) {
        double t = i / synth_rate;
        double env = t < 0.026 ? std::exp(-std::fmod(t, 0.0087) / 0.003) : std::exp(-(t - 0.026) / 0.14);
        out.left[i] = 1.6f * synth_svf_step(band, synth_noise(rng)).band * (float)env;
    }
    out.right = out.left;
}

// Six square waves at unrelated pitches make the metal, noise the air.
static void drum_metal(SynthSound &out, SynthRng &rng, double seconds, double decay, double cutoff)
{
    static const double metal_hz[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    make_mono(out, seconds);
    SynthOsc osc[6] = {};
    SynthSvf high{}, high2{};
    synth_svf_tune(high, cutoff, 0.9);
    synth_svf_tune(high2, cutoff * 0.8, 0.7);
    for (size_t i = 0; i < out.left.size(); i++) {
        double t = i / synth_rate;
        float metal = 0.0f;
        for (int k = 0; k < 6; k++) metal += synth_pulse(osc[k], metal_hz[k] * 1.7, 0.5);
        float x = 0.12f * metal + 0.6f * synth_noise(rng);
        x = synth_svf_step(high2, synth_svf_step(high, x).high).high;
        double fade = std::min(1.0, (seconds - t) / 0.05);
        out.left[i] = x * (float)(std::exp(-t / decay) * fade);
    }
    out.right = out.left;
}

// Noise held for a few samples at a time, its rate falling: the sound of an
// old sound chip's noise channel.
static void drum_chip_noise(SynthSound &out, SynthRng &rng)
{
    make_mono(out, 0.22);
    float held = 0.0f;
    double clock = 0.0;
    for (size_t i = 0; i < out.left.size(); i++) {
        double t = i / synth_rate;
        clock += (9000.0 * std::exp(-t / 0.06) + 1500.0) / synth_rate;
        if (clock >= 1.0) {
            clock -= 1.0;
            held = synth_noise(rng) > 0.0f ? 1.0f : -1.0f;
        }
        out.left[i] = 0.6f * held * (float)std::exp(-t / 0.07);
    }
    out.right = out.left;
}

void synth_drum_render(ScoreVoice voice, unsigned seed, SynthSound &out)
{
    SynthRng rng{seed | 1u};
    switch (voice) {
    case VOICE_KICK: drum_kick(out, rng); break;
    case VOICE_SNARE: drum_snare(out, rng); break;
    case VOICE_CLAP: drum_clap(out, rng); break;
    case VOICE_HAT: drum_metal(out, rng, 0.12, 0.025, 7500.0); break;
    case VOICE_OPEN_HAT: drum_metal(out, rng, 0.5, 0.16, 7000.0); break;
    case VOICE_CRASH: drum_metal(out, rng, 5.0, 0.9, 4500.0); break;
    case VOICE_CHIP_NOISE: drum_chip_noise(out, rng); break;
    default: make_mono(out, 0.0); break;
    }
    synth_fade_end(out, 0.02);
}
