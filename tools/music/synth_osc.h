// Band-limited oscillators and the synthesizer's own random numbers.
#pragma once
#include <cstdint>

const double synth_rate = 44100.0;  // samples per second

// xorshift32: the same seed gives the same noise on every run and machine.
struct SynthRng {
    uint32_t state;
};
float synth_noise(SynthRng &rng);   // uniform, -1 to 1

// An oscillator is just a phase; the frequency is passed on every step so
// pitch envelopes and vibrato cost nothing extra.
struct SynthOsc {
    double phase;  // cycles, 0 to 1
};
float synth_saw(SynthOsc &osc, double hz);                 // PolyBLEP
float synth_pulse(SynthOsc &osc, double hz, double width);  // PolyBLEP, width 0 to 1
float synth_sine(SynthOsc &osc, double hz);

double synth_note_hz(double midi_note);  // 69 = A4 = 440 Hz
