// Melodic instruments: one function per instrument, each rendering a whole
// note (or chord) with its release tail.
#include "synth_filter.h"
#include "synth_osc.h"
#include "synth_voice.h"
#include <algorithm>
#include <cmath>

// Room for the gate and a release tail of seven time constants (under
// -60 dB), so no note is cut off with a click.
static size_t alloc_sound(SynthSound &out, double gate_s, double release_s)
{
    // The extra 3 ms is the span synth_voice_render fades at the end, after the seven time
    // constants. A 0.5 s gate with a 0.03 s release makes 31443 samples; the 22050 returned is the
    // index where the gate closes.
    size_t n = (size_t)((gate_s + 7.0 * release_s + 0.003) * synth_rate);
    out.left.assign(n, 0.0f);
    out.right.assign(n, 0.0f);
    return (size_t)(gate_s * synth_rate);
}

// Frequency ratios of small detunings, in cents (hundredths of a semitone).
static const double detune_5 = std::pow(2.0, 5.0 / 1200.0);
static const double detune_7 = std::pow(2.0, 7.0 / 1200.0);
static const double detune_8 = std::pow(2.0, 8.0 / 1200.0);
static const double detune_11 = std::pow(2.0, 11.0 / 1200.0);

// Vibrato that fades in after `delay_s`, in semitones.
static double vibrato(double t, double delay_s, double depth, double hz)
{
    // With a delay of 0.25 s the depth is zero until then and full from 0.55 s. The sine runs from
    // t = 0 regardless, but the ramp starts at zero, so the pitch does not jump.
    double ramp = t < delay_s ? 0.0 : std::fmin(1.0, (t - delay_s) / 0.3);
    return depth * ramp * std::sin(6.283185307179586 * hz * t);
}

// Adds to what the buffer already holds. `pan` runs from -1, left only, to 1, right only; at the
// centre each side gets 0.705 of `x`.
static void add_pan(SynthSound &out, size_t i, float x, float pan)
{
    out.left[i] += x * (0.5f - 0.5f * pan) * 1.41f;
    out.right[i] += x * (0.5f + 0.5f * pan) * 1.41f;
}

static void voice_bass(const ScoreNote &note, SynthRng &rng, SynthSound &out)
{
    size_t gate = alloc_sound(out, note.length, 0.03);
    double hz = synth_note_hz(note.notes[0]);
    // The seeded draw, mapped from -1..1 to a phase of 0..1, sets where in their slow beating the
    // two saws begin.
    SynthOsc a{synth_noise(rng) * 0.5 + 0.5}, b{0.0}, sub{0.0};
    SynthSvf lp{};
    SynthEnv amp = synth_env(0.002f, 0.25f, 0.75f, 0.03f);
    for (size_t i = 0; i < out.left.size(); i++) {
        double t = i / synth_rate;
        // The cutoff falls from 2560 Hz toward 160 Hz. Retuning costs a tangent, so it is done
        // every 16 samples, about 0.36 ms. Sample 0 must be one of them, since `lp` starts with g
        // and k at zero.
        if (i % 16 == 0) synth_svf_tune(lp, 160.0 + 2400.0 * std::exp(-t / 0.09), 1.3);
        float saws = 0.5f * (synth_saw(a, hz / detune_5) + synth_saw(b, hz * detune_5));
        float x = synth_svf_step(lp, saws).low + 0.8f * synth_sine(sub, hz);
        // Saturating before the envelope keeps the drive, and so the tone colour, from changing as
        // the note dies away.
        x = synth_saturate(1.3f * x) * synth_env_step(amp, i < gate);
        out.left[i] = out.right[i] = 0.6f * x * note.velocity;
    }
}

static void voice_chip_bass(const ScoreNote &note, SynthRng &, SynthSound &out)
{
    // Closing the gate at 90% of the length lets the 10 ms release set repeated notes apart.
    size_t gate = alloc_sound(out, note.length * 0.9, 0.01);
    double hz = synth_note_hz(note.notes[0]);
    SynthOsc osc{0.0};
    SynthSvf lp{};
    synth_svf_tune(lp, 5000.0, 0.7);
    SynthEnv amp = synth_env(0.001f, 0.3f, 0.8f, 0.01f);
    for (size_t i = 0; i < out.left.size(); i++) {
        float x = synth_svf_step(lp, synth_pulse(osc, hz, 0.5)).low;
        out.left[i] = out.right[i] = 0.3f * x * synth_env_step(amp, i < gate) * note.velocity;
    }
}

static void voice_lead(const ScoreNote &note, SynthRng &rng, SynthSound &out)
{
    size_t gate = alloc_sound(out, note.length, 0.12);
    double hz = synth_note_hz(note.notes[0]);
    SynthOsc a{synth_noise(rng) * 0.5 + 0.5}, b{synth_noise(rng) * 0.5 + 0.5}, c{0.0};
    SynthSvf lp{};
    SynthEnv amp = synth_env(0.006f, 0.35f, 0.7f, 0.12f);
    for (size_t i = 0; i < out.left.size(); i++) {
        double t = i / synth_rate;
        // Vibrato is in semitones, hence the division by 12: the full 0.18 raises the pitch by
        // about 1%.
        double f = hz * std::pow(2.0, vibrato(t, 0.25, 0.18, 5.5) / 12.0);
        if (i % 16 == 0) synth_svf_tune(lp, 1400.0 + 3500.0 * std::exp(-t / 0.2), 1.4);
        float sa = synth_saw(a, f / detune_8), sb = synth_saw(b, f * detune_8);
        float sq = synth_pulse(c, f * 0.5, 0.5);
        float e = synth_env_step(amp, i < gate) * note.velocity * 0.55f;
        float mid = synth_svf_step(lp, 0.5f * (sa + sb) + 0.3f * sq).low;
        // The difference of the saws goes in with opposite signs and skips the filter. It widens
        // the stereo image and cancels when the two channels are summed to mono.
        out.left[i] = e * (mid + 0.15f * (sa - sb));
        out.right[i] = e * (mid - 0.15f * (sa - sb));
    }
}

static void voice_chip_lead(const ScoreNote &note, SynthRng &, SynthSound &out)
{
    size_t gate = alloc_sound(out, note.length * 0.92, 0.02);
    double hz = synth_note_hz(note.notes[0]);
    SynthOsc osc{0.0};
    SynthSvf lp{};
    synth_svf_tune(lp, 7000.0, 0.7);
    SynthEnv amp = synth_env(0.001f, 0.25f, 0.7f, 0.02f);
    for (size_t i = 0; i < out.left.size(); i++) {
        double t = i / synth_rate;
        double f = hz * std::pow(2.0, vibrato(t, 0.15, 0.25, 6.0) / 12.0);
        // The width swings between 0.12 and 0.48, two and a half times a second, staying clear of
        // 0, where the pulse would vanish.
        double width = 0.3 + 0.18 * std::sin(6.283185307179586 * 2.5 * t);
        float x = synth_svf_step(lp, synth_pulse(osc, f, width)).low;
        out.left[i] = out.right[i] = 0.36f * x * synth_env_step(amp, i < gate) * note.velocity;
    }
}

// Two-operator FM: a modulator at 3.5 times the pitch, its depth dying away
// faster than the tone, gives a struck, glassy bell.
static void voice_bell(const ScoreNote &note, SynthRng &, SynthSound &out)
{
    size_t gate = alloc_sound(out, note.length, 0.6);
    double hz = synth_note_hz(note.notes[0]);
    double phase_c = 0.0, phase_m = 0.0;
    // With a sustain of zero the bell decays even while held; closing the gate only swaps the 1.4
    // s time constant for the quicker 0.6 s.
    SynthEnv amp = synth_env(0.002f, 1.4f, 0.0f, 0.6f);
    // Spreads pitches over -0.625 to 0.625, the same place each time for the same note: 69 gives
    // 483 % 11 = 10 and pans to 0.625, 70 gives 6 and pans to 0.125.
    float pan = ((note.notes[0] * 7) % 11 - 5) / 8.0f;
    for (size_t i = 0; i < out.left.size(); i++) {
        double t = i / synth_rate;
        double index = 0.3 + 2.2 * std::exp(-t / 0.35);
        double mod = std::sin(6.283185307179586 * phase_m) * index;
        float x = (float)std::sin(6.283185307179586 * phase_c + mod);
        phase_c += hz / synth_rate;
        phase_m += hz * 3.5 / synth_rate;
        // Each phase wraps on its own, because the modulator at 3.5 times the pitch is mid-cycle
        // whenever the carrier completes an odd number of cycles.
        phase_c -= std::floor(phase_c);
        phase_m -= std::floor(phase_m);
        add_pan(out, i, 0.28f * x * synth_env_step(amp, i < gate) * note.velocity, pan);
    }
}

static void voice_pluck(const ScoreNote &note, SynthRng &, SynthSound &out)
{
    size_t gate = alloc_sound(out, note.length, 0.1);
    double hz = synth_note_hz(note.notes[0]);
    SynthOsc a{0.0}, b{0.3};
    SynthSvf lp{};
    SynthEnv amp = synth_env(0.001f, 0.3f, 0.0f, 0.1f);
    float pan = ((note.notes[0] * 5) % 9 - 4) / 6.0f;
    for (size_t i = 0; i < out.left.size(); i++) {
        double t = i / synth_rate;
        if (i % 16 == 0) synth_svf_tune(lp, 350.0 + 4200.0 * std::exp(-t / 0.07), 1.8);
        float x = synth_svf_step(lp, synth_pulse(a, hz, 0.3) + 0.5f * synth_saw(b, hz * detune_7)).low;
        add_pan(out, i, 0.25f * x * synth_env_step(amp, i < gate) * note.velocity, pan);
    }
}

// Noise through a band-pass that climbs four octaves over the note.
static void voice_riser(const ScoreNote &note, SynthRng &rng, SynthSound &out)
{
    size_t gate = alloc_sound(out, note.length, 0.005);
    SynthSvf bl{}, br{};
    for (size_t i = 0; i < out.left.size(); i++) {
        double x = std::fmin(1.0, (double)i / gate);
        if (i % 16 == 0) {
            // The centre climbs from 400 Hz by a factor of 2^4.5 to about 9050 Hz, then stays
            // there through the release as `x` is held at 1.
            synth_svf_tune(bl, 400.0 * std::pow(2.0, 4.5 * x), 2.5);
            synth_svf_tune(br, 410.0 * std::pow(2.0, 4.5 * x), 2.5);
        }
        // The swell is tied to the note's length, so it is computed here instead of with SynthEnv.
        // It nears 1 as the gate closes, where the release takes over from 1 without a step.
        float e = i < gate ? (float)(x * x) : (float)std::exp(-(double)(i - gate) / (0.005 * synth_rate));
        // Each side draws its own noise, so the two are unrelated and sound wide. The left draw
        // comes first; swapping them changes the result for a given seed.
        out.left[i] = 0.5f * e * synth_svf_step(bl, synth_noise(rng)).band * note.velocity;
        out.right[i] = 0.5f * e * synth_svf_step(br, synth_noise(rng)).band * note.velocity;
    }
}

// Three saws per chord tone, a little out of tune with each other and spread
// across the stereo field; `stab` makes it short and bright.
static void voice_saw_chord(const ScoreNote &note, SynthRng &rng, SynthSound &out, bool stab)
{
    size_t gate = alloc_sound(out, note.length, stab ? 0.1 : 1.0);
    // Tones with random phases add up roughly in power, so dividing by the square root keeps
    // chords of different sizes about equally loud: four tones play at half level each.
    float level = note.velocity / std::sqrt((float)note.note_count) * (stab ? 0.3f : 0.2f);
    for (int k = 0; k < note.note_count; k++) {
        double hz = synth_note_hz(note.notes[k]);
        SynthOsc osc[3];
        for (SynthOsc &o : osc) o.phase = synth_noise(rng) * 0.5 + 0.5;
        SynthSvf lp_l{}, lp_r{};
        // Every tone restarts the same envelope, so the chord moves as one. A pad needs 0.7 s to
        // reach full level; a shorter gate releases from wherever it got to.
        SynthEnv amp = stab ? synth_env(0.003f, 0.18f, 0.35f, 0.1f) : synth_env(0.7f, 1.5f, 0.8f, 1.0f);
        for (size_t i = 0; i < out.left.size(); i++) {
            // Counting from the start of the track lets the pad's slow cutoff sweep, 600 to 2000
            // Hz over about 7 s, carry on from one chord to the next. The stab's sweep uses time
            // within the note, so each one opens bright.
            double t = i / synth_rate + note.start;
            if (i % 32 == 0) {
                double cut = stab ? 900.0 + 5000.0 * std::exp(-(i / synth_rate) / 0.12)
                                  : 1300.0 + 700.0 * std::sin(0.9 * t);
                synth_svf_tune(lp_l, cut, 0.9);
                synth_svf_tune(lp_r, cut * 1.05, 0.9);
            }
            float s0 = synth_saw(osc[0], hz / detune_11);
            float s1 = synth_saw(osc[1], hz);
            float s2 = synth_saw(osc[2], hz * detune_11);
            float e = synth_env_step(amp, i < gate) * level;
            // The flat saw goes left, the sharp one right and the true pitch to both, which keeps
            // the centre steady.
            out.left[i] += e * synth_svf_step(lp_l, s0 + 0.6f * s1).low;
            out.right[i] += e * synth_svf_step(lp_r, s2 + 0.6f * s1).low;
        }
    }
}

// One pulse voice running through the chord tones fifty times a second, the
// old way of playing a chord with a single channel.
static void voice_chip_arp(const ScoreNote &note, SynthRng &, SynthSound &out)
{
    size_t gate = alloc_sound(out, note.length * 0.95, 0.01);
    const size_t tick = (size_t)(synth_rate / 50.0);
    SynthOsc osc{0.0};
    SynthSvf lp{};
    synth_svf_tune(lp, 6000.0, 0.7);
    SynthEnv amp = synth_env(0.001f, 0.5f, 0.6f, 0.01f);
    for (size_t i = 0; i < out.left.size(); i++) {
        // A tick is 882 samples, 20 ms, so sample 1000 is in tick 1 and plays the second tone, an
        // octave up. The phase carries over between tones, avoiding a jump. `note_count` must be
        // at least 1 for the remainder.
        int tone = note.notes[(i / tick) % note.note_count] + 12;
        float x = synth_svf_step(lp, synth_pulse(osc, synth_note_hz(tone), 0.25)).low;
        add_pan(out, i, 0.24f * x * synth_env_step(amp, i < gate) * note.velocity, -0.3f);
    }
}

void synth_fade_end(SynthSound &sound, double seconds)
{
    // Works back from the end: the last sample becomes exactly zero. A buffer shorter than the
    // fade is faded over its whole length, and an empty one is left alone. Both channels must be
    // the same size.
    size_t n = sound.left.size(), span = std::min(n, (size_t)(seconds * synth_rate));
    for (size_t i = 0; i < span; i++) {
        float g = (float)i / (float)span;
        sound.left[n - 1 - i] *= g;
        sound.right[n - 1 - i] *= g;
    }
}

void synth_voice_render(const ScoreNote &note, unsigned seed, SynthSound &out)
{
    // Xorshift would stay at zero forever from a zero state, so the low bit is forced on; seeds 6
    // and 7 therefore sound the same.
    SynthRng rng{seed | 1u};
    switch (note.voice) {
    case VOICE_BASS: voice_bass(note, rng, out); break;
    case VOICE_CHIP_BASS: voice_chip_bass(note, rng, out); break;
    case VOICE_LEAD: voice_lead(note, rng, out); break;
    case VOICE_CHIP_LEAD: voice_chip_lead(note, rng, out); break;
    case VOICE_BELL: voice_bell(note, rng, out); break;
    case VOICE_PLUCK: voice_pluck(note, rng, out); break;
    case VOICE_RISER: voice_riser(note, rng, out); break;
    case VOICE_PAD: voice_saw_chord(note, rng, out, false); break;
    case VOICE_STAB: voice_saw_chord(note, rng, out, true); break;
    case VOICE_CHIP_ARP: voice_chip_arp(note, rng, out); break;
    // Returns at once because synth_drum_render sets up its own generator from the seed and
    // applies its own, longer end fade.
    default: synth_drum_render(note.voice, seed, out); return;
    }
    synth_fade_end(out, 0.003);
}
