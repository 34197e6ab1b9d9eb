// Turns the pattern strings of the section table into note events.
#include "score.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Depends on the order of the enum: the drum kinds come first, up to VOICE_CHIP_NOISE. A drum kind
// added after that one would have its hit pattern read as notes.
bool score_is_drum(ScoreVoice voice)
{
    return voice <= VOICE_CHIP_NOISE;
}

static bool is_chord_voice(ScoreVoice voice)
{
    return voice == VOICE_PAD || voice == VOICE_STAB || voice == VOICE_CHIP_ARP;
}

double score_length_seconds(void)
{
    int beats = 0;
    for (const ScoreSection &section : score_sections) beats += section.beats;
    return beats * score_beat_seconds;
}

// Adds up the beats of the sections before `index`. An index equal to the number of sections gives
// the end of the track; a larger one would read past the table.
double score_section_start(int index)
{
    int beats = 0;
    for (int i = 0; i < index; i++) beats += score_sections[i].beats;
    return beats * score_beat_seconds;
}

// Ends the program on a typo in the table. Being [[noreturn]], it lets the parsers go on without a
// fallback value after calling it.
[[noreturn]] static void score_fail(const char *what, const std::string &token)
{
    std::fprintf(stderr, "kivurel_music: bad %s \"%s\" in the score\n", what, token.c_str());
    std::exit(1);
}

// "C#4" -> 61; returns the rest of the token after the pitch class.
static int pitch_class(const std::string &token, size_t &pos)
{
    static const int letter_pc[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = (char)std::toupper((unsigned char)token[0]);
    if (letter < 'A' || letter > 'G') score_fail("note", token);
    int pc = letter_pc[letter - 'A'];
    pos = 1;
    if (pos < token.size() && token[pos] == '#') { pc++; pos++; }
    else if (pos < token.size() && token[pos] == 'b') { pc--; pos++; }
    return (pc + 12) % 12;
}

static int parse_note(const std::string &token)
{
    size_t pos = 0;
    int pc = pitch_class(token, pos);
    if (pos >= token.size() || !std::isdigit((unsigned char)token[pos])) score_fail("note", token);
    // MIDI counts twelve notes per octave with C4 at 60, hence the + 1: "A4" is 12 * (4 + 1) + 9 =
    // 69.
    return 12 * (std::atoi(token.c_str() + pos) + 1) + pc;
}

// Semitones above the root for each chord quality.
static int chord_intervals(const std::string &quality, int *out)
{
    // The name must match the whole rest of the token; the empty name is a plain major chord. A
    // quality may have at most five steps: with the extra pad root that fills the six places of
    // ScoreNote::notes.
    struct Quality { const char *name; int count; int steps[5]; };
    static const Quality qualities[] = {
        {"", 3, {0, 4, 7}},        {"m", 3, {0, 3, 7}},        {"7", 4, {0, 4, 7, 10}},
        {"m7", 4, {0, 3, 7, 10}},  {"maj7", 4, {0, 4, 7, 11}}, {"sus4", 3, {0, 5, 7}},
        {"sus2", 3, {0, 2, 7}},    {"add9", 4, {0, 4, 7, 14}}, {"m9", 5, {0, 3, 7, 10, 14}},
    };
    for (const Quality &q : qualities) {
        if (quality == q.name) {
            std::memcpy(out, q.steps, sizeof(int) * q.count);
            return q.count;
        }
    }
    // No quality has zero tones, so 0 tells voice_chord that the name is unknown.
    return 0;
}

// Close voicing: every tone in the octave from `low`, so chords move by small
// steps; pads add the root an octave below the window.
static int voice_chord(ScoreVoice voice, const std::string &token, int *notes)
{
    size_t pos = 0;
    int root = pitch_class(token, pos);
    int steps[5];
    int count = chord_intervals(token.substr(pos), steps);
    if (count == 0) score_fail("chord", token);
    int low = voice == VOICE_PAD ? 55 : 57;  // MIDI note
    int n = 0;
    // The + 24 keeps the left side of % positive, as C++ would otherwise give a negative
    // remainder. "Am" on a pad: low is 55, pitch class 7, so the root lands on 43 + (9 - 7 + 24) %
    // 12 = 45 and the tones on 57, 60 and 64.
    if (voice == VOICE_PAD) notes[n++] = low - 12 + (root - low % 12 + 24) % 12;
    for (int i = 0; i < count; i++) {
        int pc = (root + steps[i]) % 12;
        notes[n++] = low + (pc - low % 12 + 24) % 12;
    }
    return n;
}

static std::vector<std::string> pattern_tokens(const ScorePart &part)
{
    std::vector<std::string> tokens;
    const char *p = part.pattern;
    while (*p) {
        if (*p == ' ' || *p == '|') { p++; continue; }
        // In a drum pattern each character is a step of its own, so hits need no spaces between
        // them; other tokens run to the next space or bar line.
        if (score_is_drum(part.voice)) {
            tokens.push_back(std::string(1, *p++));
            continue;
        }
        const char *end = p;
        while (*end && *end != ' ' && *end != '|') end++;
        tokens.push_back(std::string(p, end));
        p = end;
    }
    return tokens;
}

static float drum_velocity(char hit)
{
    switch (hit) {
    case 'X': return 1.0f;
    case 'x': return 0.7f;
    case 'o': return 0.4f;
    case '.': return 0.0f;
    default: score_fail("drum hit", std::string(1, hit));
    }
}

// Seconds from the track's start to `beat`; off-beat sixteenths come late
// by the section's swing.
static double swung_seconds(double beat, double swing)
{
    double sixteenths = beat * 4.0;
    // Only a whole, odd count of sixteenths is delayed. With swing 0.12, beat 0.25 moves from
    // 0.125 s to (0.25 + 0.03) * 0.5 = 0.14 s, while beat 0.5 stays. Sections last whole beats, so
    // counting from the track's start gives the same odd and even steps as counting from the
    // section's.
    bool off_beat = std::fabs(sixteenths - std::floor(sixteenths)) < 1e-9 && (long)sixteenths % 2 == 1;
    return (beat + (off_beat ? swing * 0.25 : 0.0)) * score_beat_seconds;
}

static void add_part(const ScorePart &part, double section_beat, const ScoreSection &section,
                     std::vector<ScoreNote> &out)
{
    double section_beats = section.beats;
    std::vector<std::string> tokens = pattern_tokens(part);
    // Without this, the modulo by the token count below would divide by zero.
    if (tokens.empty()) return;
    double to = part.to > 0 ? part.to : section_beats;
    bool open = false;
    ScoreNote note{};
    // Stores the pending note once its end is known. The end is swung like the starts, so a note
    // lasts exactly until the next one begins.
    auto close = [&](double beat) {
        if (!open) return;
        note.length = swung_seconds(section_beat + beat, section.swing) - note.start;
        out.push_back(note);
        open = false;
    };
    size_t i = 0;
    // `i` counts from the part's own start, so the pattern begins afresh at `from`, wherever that
    // falls in the section. The small margin keeps rounding in the summed beats from adding a step
    // at `to`.
    for (double beat = part.from; beat < to - 1e-9; beat += part.step, i++) {
        const std::string &token = tokens[i % tokens.size()];
        double start = swung_seconds(section_beat + beat, section.swing);
        if (score_is_drum(part.voice)) {
            float velocity = drum_velocity(token[0]);
            if (velocity > 0.0f)
                out.push_back(ScoreNote{part.voice, start, part.step * score_beat_seconds, {}, 0,
                                        velocity * part.level});
            continue;
        }
        // Leaving the note open is what holds it: with step 0.5 and no swing, "A4 . C5" closes A4
        // at beat 1, after 0.5 s. With no note open, the step is silent.
        if (token == ".") continue;
        // Comes before the test for "-", so that a rest also ends the note before it.
        close(beat);
        if (token == "-") continue;
        note = ScoreNote{part.voice, start, 0.0, {}, 0, part.level};
        if (is_chord_voice(part.voice)) {
            note.note_count = voice_chord(part.voice, token, note.notes);
        } else {
            note.notes[0] = parse_note(token);
            note.note_count = 1;
        }
        open = true;
    }
    // A note still held is cut at the part's end and does not run into the next section.
    close(to);
}

// Notes come out section by section and part by part, so starts go back in time from one part to
// the next; a caller must not take the list as sorted by time.
std::vector<ScoreNote> score_notes(void)
{
    std::vector<ScoreNote> notes;
    double beat = 0.0;
    for (const ScoreSection &section : score_sections) {
        for (const ScorePart &part : section.parts) add_part(part, beat, section, notes);
        beat += section.beats;
    }
    return notes;
}
