// The score: a table of sections, each a list of parts written as
// tracker-like pattern strings, and the note events they turn into.
#pragma once
#include <vector>

const double score_bpm = 120.0;                      // beats per minute, the whole track
const double score_beat_seconds = 60.0 / score_bpm;  // seconds

// The instruments. Drum kinds take hit patterns, the others notes or chords.
enum ScoreVoice {
    VOICE_KICK,       // 'X' accent (the beat flash), 'x' normal, 'o' ghost
    VOICE_SNARE,
    VOICE_CLAP,
    VOICE_HAT,
    VOICE_OPEN_HAT,
    VOICE_CRASH,
    VOICE_CHIP_NOISE,  // short pitched noise, the chip snare
    VOICE_BASS,        // notes: filtered saw with a sine sub
    VOICE_CHIP_BASS,   // notes: square wave
    VOICE_LEAD,        // notes: two detuned saws, vibrato
    VOICE_CHIP_LEAD,   // notes: pulse with a sweeping width, vibrato
    VOICE_BELL,        // notes: two-operator FM bell
    VOICE_PLUCK,       // notes: short filtered pulse
    VOICE_RISER,       // notes: noise swept upward over the note's length
    VOICE_PAD,         // chords: detuned saws, slow
    VOICE_STAB,        // chords: detuned saws, short
    VOICE_CHIP_ARP,    // chords: one pulse cycling through the chord tones
    VOICE_COUNT
};

// One line of a section. Patterns loop from `from` to `to` (beats within the
// section; `to` 0 means the section's end). Drum patterns are one character
// per step; note patterns are tokens separated by spaces: "A3", "C#4", "Bb2"
// start a note, "." holds the one before, "-" is silence. Chord patterns
// take chord names ("Am", "Fmaj7", "Gsus4", "E7") the same way. '|' marks
// bar lines for the reader and is skipped.
struct ScorePart {
    ScoreVoice voice;
    float level;      // 0 to 1
    double step;      // beats per step
    double from, to;  // beats within the section
    const char *pattern;
};

struct ScoreSection {
    const char *name;
    int beats;
    double swing;     // how late the off-beat sixteenths come, in sixteenths
    std::vector<ScorePart> parts;
};

extern const std::vector<ScoreSection> score_sections;

// A note (or a chord, or a drum hit) ready to be synthesized.
struct ScoreNote {
    ScoreVoice voice;
    double start;     // seconds
    double length;    // seconds the gate stays open
    int notes[6];     // MIDI note numbers; drums use none
    int note_count;
    float velocity;   // 0 to 1
};

std::vector<ScoreNote> score_notes(void);
double score_length_seconds(void);
double score_section_start(int index);  // seconds
bool score_is_drum(ScoreVoice voice);
