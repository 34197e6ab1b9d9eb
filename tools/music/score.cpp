// The score of the track, section by section, in time with the scenes.
// 120 beats per minute: a beat is half a second, a bar of four two seconds.
// Sections whose length is not whole bars end on a two-beat bar (a fill).
// A kick 'X' is an accent: it alone lights the screen's beat flash.
// Each section: name, length in beats, swing, then its parts.
#include "score.h"

// Drum steps are sixteenths (0.25 beats), sixteen to the bar.
static const double S16 = 0.25, S8 = 0.5, S4 = 1.0, BAR = 4.0;

// The theme the lead plays in the credits, the tunnel and the end roll:
// eight bars of eighths.
static const char *const LEAD_THEME =
    "A4 . C5 . E5 . D5 C5 | A4 . . . F4 . G4 A4 | G4 . E4 . G4 . C5 . | B4 . . . D5 . B4 G4 | "
    "A4 . C5 . E5 . A5 . | G5 . F5 . E5 . C5 . | D5 . E5 . G5 . E5 D5 | E5 . . . D5 . . -";

const std::vector<ScoreSection> score_sections = {
    // 0 s, black screen: a chord swells out of nothing.
    {"black", 10, 0, {
        {VOICE_PAD, 0.5f, 10, 0, 0, "Am"},
        {VOICE_RISER, 0.25f, 4, 6, 0, "C4"},
    }},
    // 5 s, the logo slides in: bells state the theme over a soft heartbeat.
    {"logo", 20, 0, {
        {VOICE_PAD, 0.5f, BAR, 0, 0, "F | C | G | Esus4 | E"},
        {VOICE_BELL, 0.6f, S8, 0, 0,
         "A4 . C5 . E5 . . . | D5 . C5 . G4 . . . | B4 . D5 . G5 . . . | A4 . . . B4 . . . | G#4 . . . B4 . E5 ."},
        {VOICE_PLUCK, 0.25f, S8, 4, 0,
         "G3 C4 E4 G4 C5 G4 E4 C4 | G3 B3 D4 G4 B4 G4 D4 B3 | A3 B3 E4 A4 B4 A4 E4 B3 | G#3 B3 E4 G#4 B4 G#4 E4 B3"},
        {VOICE_KICK, 1.0f, S16, 0, 0, "o..............."},
        {VOICE_BASS, 0.4f, BAR, 0, 0, "F1 | C2 | G1 | E1 | E1"},
        {VOICE_RISER, 0.45f, 4, 16, 0, "C4"},
    }},
    // 15 s, the credits roll: a groove, the theme on the lead from bar 9.
    {"credits", 70, 0.12, {
        {VOICE_CRASH, 0.7f, 32, 0, 0, "X"},
        {VOICE_KICK, 1.0f, S16, 0, 0, "X.....x.X.....o."},
        {VOICE_SNARE, 0.8f, S16, 0, 28, "....X..o....X.o."},
        {VOICE_SNARE, 0.8f, S16, 28, 32, "....X..o..x.xxXX"},
        {VOICE_SNARE, 0.8f, S16, 32, 68, "....X..o....X.o."},
        {VOICE_SNARE, 0.8f, S16, 68, 0, "x.x.xxXX"},
        {VOICE_HAT, 0.35f, S16, 0, 0, "xoxoxoxoxoxoxoxo"},
        {VOICE_OPEN_HAT, 0.45f, S16, 0, 0, "..............x."},
        {VOICE_BASS, 1.0f, S16, 0, 0,
         "A1 . . A2 - A1 . . A1 . . A2 - A1 G2 - | F1 . . F2 - F1 . . F1 . . F2 - F1 E2 - | "
         "C2 . . C3 - C2 . . C2 . . C3 - C2 B1 - | G1 . . G2 - G1 . . G1 . . G2 - G1 E2 -"},
        {VOICE_PAD, 0.35f, BAR, 0, 0, "Am | F | C | G"},
        {VOICE_PLUCK, 0.4f, S8, 0, 32,
         "A3 C4 E4 A4 E4 C4 A4 E4 | F3 A3 C4 F4 C4 A3 F4 C4 | C4 E4 G4 C5 G4 E4 C5 G4 | G3 B3 D4 G4 D4 B3 G4 D4"},
        {VOICE_LEAD, 0.8f, S8, 32, 64, LEAD_THEME},
        {VOICE_PLUCK, 0.4f, S8, 64, 0, "A3 C4 E4 A4 E4 C4 A4 E4 | F3 A3 C4 F4"},
    }},
    // 50 s, translucent wave windows: no drums, chords that float.
    {"waves", 20, 0, {
        {VOICE_PAD, 0.5f, BAR, 0, 0, "Fmaj7 | Em7 | Dm7 | Cmaj7 | E"},
        {VOICE_BELL, 0.5f, S4, 0, 0, "E5 . . C5 | D5 . . B4 | C5 . . A4 | B4 . G4 . | G#4 . . ."},
        {VOICE_PLUCK, 0.28f, S8, 0, 0,
         "F3 C4 E4 A4 C5 A4 E4 C4 | E3 B3 D4 G4 B4 G4 D4 B3 | D3 A3 C4 F4 A4 F4 C4 A3 | "
         "C3 G3 B3 E4 G4 E4 B3 G3 | E3 B3 E4 G#4 B4 G#4 E4 B3"},
        {VOICE_HAT, 0.22f, S16, 0, 0, "..o...o...o...o."},
        {VOICE_BASS, 0.35f, BAR, 0, 0, "F1 | E1 | D2 | C2 | E1"},
        {VOICE_RISER, 0.35f, 4, 16, 0, "C4"},
    }},
    // 60 s, the starfield: a steady beat under high, glittering arpeggios.
    {"stars", 38, 0.08, {
        {VOICE_CRASH, 0.6f, 38, 0, 0, "X"},
        {VOICE_KICK, 1.0f, S16, 0, 0, "X.......X.x....."},
        {VOICE_CLAP, 0.7f, S16, 0, 36, "....X.......X..."},
        {VOICE_SNARE, 0.7f, S16, 36, 0, "xxxxxxXX"},
        {VOICE_HAT, 0.35f, S16, 0, 0, "x.x.x.x.x.x.x.x."},
        {VOICE_OPEN_HAT, 0.3f, S16, 0, 0, "..x...x...x...x."},
        {VOICE_BASS, 0.5f, S8, 0, 0,
         "A1 A1 A2 A1 A1 A1 A2 A1 | G1 G1 G2 G1 G1 G1 G2 G1 | F1 F1 F2 F1 F1 F1 F2 F1 | E1 E1 E2 E1 E1 E1 E2 E1"},
        {VOICE_PAD, 0.35f, BAR, 0, 0, "Am | G | F | E"},
        {VOICE_PLUCK, 0.38f, S8, 0, 0,
         "A5 E5 C5 E5 A5 E5 C6 E5 | G5 D5 B4 D5 G5 D5 B5 D5 | F5 C5 A4 C5 F5 C5 A5 C5 | E5 B4 G#4 B4 E5 B4 G#5 B4"},
        {VOICE_BELL, 0.6f, S4, 0, 0, "E5 . . . | D5 . . . | C5 . . . | B4 . . G#4"},
    }},
    // 79 s, the scroller in the old computer's font: the old computer's sound.
    {"scroller", 62, 0, {
        {VOICE_KICK, 1.0f, S16, 0, 0, "X...X...X...X..."},
        {VOICE_CHIP_NOISE, 0.8f, S16, 0, 60, "..o.X...o.o.X.o."},
        {VOICE_CHIP_NOISE, 0.8f, S16, 60, 0, "xxoxXxXX"},
        {VOICE_CHIP_BASS, 1.0f, S8, 0, 0,
         "A1 A2 A1 A2 A1 A2 A1 A2 | G1 G2 G1 G2 G1 G2 G1 G2 | F1 F2 F1 F2 F1 F2 F1 F2 | E1 E2 E1 E2 E1 E2 E1 E2"},
        {VOICE_CHIP_ARP, 0.8f, BAR, 0, 0, "Am | G | F | E"},
        {VOICE_CHIP_LEAD, 1.0f, S16, 16, 0,
         "A4 . . . C5 . E5 . A5 . . . G5 . E5 . | D5 . . . B4 . G4 . B4 . D5 . G5 . . . | "
         "A5 . . . G5 . F5 . E5 . . . C5 . A4 . | B4 . . . G#4 . . . E4 . . . G#4 . B4 . | "
         "E5 . . . A5 . C6 . B5 . A5 . E5 . C5 . | D5 . . . G5 . B5 . D6 . . . B5 . G5 . | "
         "F5 . E5 . F5 . A5 . C6 . B5 . A5 . F5 . | E5 . . . D5 . C5 . B4 . . . G#4 . . ."},
    }},
    // 110 s, the tunnel: everything at once, the theme on top.
    {"tunnel", 40, 0, {
        {VOICE_CRASH, 0.8f, 40, 0, 0, "X"},
        {VOICE_KICK, 1.0f, S16, 0, 0, "X...X...X...X..."},
        {VOICE_CLAP, 0.8f, S16, 0, 0, "....X.......X..."},
        {VOICE_SNARE, 0.7f, S16, 30, 32, "xxxxXXXX"},
        {VOICE_CRASH, 0.6f, 40, 32, 0, "X"},
        {VOICE_HAT, 0.35f, S16, 0, 0, "x.xxx.xxx.xxx.xx"},
        {VOICE_OPEN_HAT, 0.45f, S16, 0, 0, "..x...x...x...x."},
        {VOICE_BASS, 0.9f, S16, 0, 0,
         "- A1 A2 A1 - A1 A2 A1 - A1 A2 A1 - A1 A2 A1 | - F1 F2 F1 - F1 F2 F1 - F1 F2 F1 - F1 F2 F1 | "
         "- C2 C3 C2 - C2 C3 C2 - C2 C3 C2 - C2 C3 C2 | - G1 G2 G1 - G1 G2 G1 - G1 G2 G1 - G1 G2 G1"},
        {VOICE_STAB, 0.5f, S8, 0, 0,
         "- Am - Am - Am - Am | - F - F - F - F | - C - C - C - C | - G - G - G - G"},
        {VOICE_PAD, 0.3f, BAR, 0, 0, "Am | F | C | G"},
        {VOICE_LEAD, 0.85f, S8, 0, 0, LEAD_THEME},
    }},
    // 130 s, the mascots: a new turn of the chords, the lead climbs.
    {"mascots", 20, 0, {
        {VOICE_CRASH, 0.6f, 20, 0, 0, "X"},
        {VOICE_KICK, 1.0f, S16, 0, 0, "X...X...X...X..."},
        {VOICE_CLAP, 0.8f, S16, 0, 0, "....X.......X..."},
        {VOICE_HAT, 0.35f, S16, 0, 0, "x.xxx.xxx.xxx.xx"},
        {VOICE_OPEN_HAT, 0.45f, S16, 0, 0, "..x...x...x...x."},
        {VOICE_BASS, 0.9f, S16, 0, 0,
         "- D2 D3 D2 - D2 D3 D2 - D2 D3 D2 - D2 D3 D2 | - F1 F2 F1 - F1 F2 F1 - F1 F2 F1 - F1 F2 F1 | "
         "- C2 C3 C2 - C2 C3 C2 - C2 C3 C2 - C2 C3 C2 | - G1 G2 G1 - G1 G2 G1 - G1 G2 G1 - G1 G2 G1 | "
         "- A1 A2 A1 - A1 A2 A1 - A1 A2 A1 - A1 A2 A1"},
        {VOICE_STAB, 0.5f, S8, 0, 0,
         "- Dm - Dm - Dm - Dm | - F - F - F - F | - C - C - C - C | - G - G - G - G | - Am - Am - Am - Am"},
        {VOICE_PAD, 0.3f, BAR, 0, 0, "Dm | F | C | G | Am"},
        {VOICE_LEAD, 0.85f, S8, 0, 0,
         "D5 . F5 . A5 . F5 D5 | C5 . . . A4 . C5 F5 | E5 . . . G5 . E5 C5 | D5 . . . B4 . G4 B4 | A4 . . . . . . ."},
        {VOICE_CHIP_ARP, 0.5f, BAR, 0, 0, "Dm | F | C | G | Am"},
    }},
    // 140 s, the grass stamps: four bars of build-up, the snare doubling.
    {"grass", 16, 0, {
        {VOICE_KICK, 1.0f, S16, 0, 0, "X...X...X...X..."},
        {VOICE_SNARE, 0.75f, S16, 0, 0,
         "x...x...x...x...|x.x.x.x.x.x.x.x.|xxxxxxxxxxxxxxxx|XXXXXXXXXXXXXXXX"},
        {VOICE_OPEN_HAT, 0.4f, S16, 0, 0, "..x...x...x...x."},
        {VOICE_RISER, 0.6f, 16, 0, 0, "C4"},
        {VOICE_BASS, 0.9f, S8, 0, 0,
         "F1 F1 F2 F1 F1 F1 F2 F1 | G1 G1 G2 G1 G1 G1 G2 G1 | E1 E1 E2 E1 E1 E1 E2 E1 | E1 E2 E1 E2 E1 E2 E1 E2"},
        {VOICE_STAB, 0.5f, S8, 0, 0, "- F - F - F - F | - G - G - G - G | - Esus4 - Esus4 - Esus4 - Esus4 | E E E E E E E E"},
        {VOICE_LEAD, 0.7f, S8, 0, 0, "A5 . . . . . . . | B5 . . . . . . . | B5 . . . . . . . | G#5 . . . . . . ."},
    }},
    // 148 s, the grass frames: one big hit.
    {"hit", 4, 0, {
        {VOICE_KICK, 1.0f, BAR, 0, 0, "X"},
        {VOICE_CRASH, 1.0f, BAR, 0, 0, "X"},
        {VOICE_STAB, 1.0f, BAR, 0, 0, "Am"},
        {VOICE_PAD, 0.5f, BAR, 0, 0, "Am"},
        {VOICE_BASS, 0.9f, BAR, 0, 0, "A1"},
        {VOICE_BELL, 0.6f, BAR, 0, 0, "A5"},
    }},
    // 150 s, the fading picture: no drums, the theme slowed on bells.
    {"fade", 30, 0, {
        {VOICE_PAD, 0.5f, BAR, 0, 0, "F | C | G | Am | F | C | G | E"},
        {VOICE_BELL, 0.55f, S4, 0, 0,
         "C5 . A4 C5 | E5 . . D5 | D5 . B4 G4 | A4 . . . | C5 . A4 F5 | E5 . . G5 | D5 . . B4 | G#4 . . ."},
        {VOICE_BASS, 0.35f, BAR, 0, 0, "F1 | C2 | G1 | A1 | F1 | C2 | G1 | E1"},
        {VOICE_PLUCK, 0.18f, S8, 16, 0,
         "F3 C4 F4 A4 C5 A4 F4 C4 | C4 G4 C5 E5 G5 E5 C5 G4 | G3 D4 G4 B4 D5 B4 G4 D4 | E3 B3 E4 G#4 B4 G#4 E4 B3"},
        {VOICE_RISER, 0.4f, 4, 26, 0, "C4"},
    }},
    // 165 s, the end roll: the theme once more, with the band.
    {"end roll", 42, 0.1, {
        {VOICE_CRASH, 0.8f, 42, 0, 0, "X"},
        {VOICE_KICK, 1.0f, S16, 0, 0, "X.....x.X.......|X.....x.X.....o."},
        {VOICE_SNARE, 0.8f, S16, 0, 40, "....X.......X..."},
        {VOICE_SNARE, 0.8f, S16, 40, 0, "x.xxxxXX"},
        {VOICE_HAT, 0.35f, S16, 0, 0, "x.x.x.x.x.x.x.x."},
        {VOICE_OPEN_HAT, 0.4f, S16, 0, 0, "..x...x...x...x."},
        {VOICE_BASS, 0.9f, S8, 0, 0,
         "A1 . A2 A1 . A1 A2 G1 | F1 . F2 F1 . F1 F2 E1 | C2 . C3 C2 . C2 C3 B1 | G1 . G2 G1 . G1 G2 E1"},
        {VOICE_PAD, 0.35f, BAR, 0, 0, "Am | F | C | G"},
        {VOICE_STAB, 0.35f, S8, 0, 0,
         "- Am - Am - Am - Am | - F - F - F - F | - C - C - C - C | - G - G - G - G"},
        {VOICE_LEAD, 0.85f, S8, 0, 32, LEAD_THEME},
        {VOICE_BELL, 0.5f, S8, 32, 0, "A5 . E5 . C5 . E5 . | F5 . C5 . A4 . C5 . | G5 . . . . . . ."},
    }},
    // 186 s, the last chord, ringing out as the roll ends.
    {"final", 8, 0, {
        {VOICE_KICK, 1.0f, 8, 0, 0, "X"},
        {VOICE_CRASH, 1.0f, 8, 0, 0, "X"},
        {VOICE_STAB, 0.8f, 8, 0, 0, "Am"},
        {VOICE_PAD, 0.5f, 6, 0, 0, "Am -"},
        {VOICE_BASS, 0.8f, 4, 0, 0, "A1 -"},
        {VOICE_BELL, 0.6f, 8, 0, 0, "A5"},
    }},
};
