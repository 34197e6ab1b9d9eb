/*
 * Judges a finished MP3 by decoding it twice from one buffer in memory: with mpg123 in floating
 * point for length, peak and clipping, and through the demo's sound layer for the level its flash
 * would read every 10 ms. The accent times come from the score, not from the audio, and
 * section_figures compares the levels with them one section at a time. report_sections prints the
 * table and gives the verdict on the flash, to which music_check_file adds the limits on length
 * and clipping.
 */
#include "music_check.h"
#include "score.h"
#include "synth_osc.h"
#include "common/offline.h"
#include "driver/schedule.h"
#include "music/music.h"
#include <mpg123.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

const int check_frame = MUSIC_MIX_RATE / 100;   // samples per 10 ms frame

// Whether a frame's mean level lights the screen, as the demo's flash
// decides: the mean is the level of both channels.
static bool lit(float level)
{
    return beat_flash_lit(beat_flash_level(level, level));
}

// Appends the whole file to data; an empty file counts as a failure.
static bool read_file(const char *path, std::vector<char> &data)
{
    FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.insert(data.end(), chunk, chunk + got);
    std::fclose(file);
    return !data.empty();
}

// Full-precision decode: the length, the highest peak and the samples that
// would clip in 16 bits.
struct DecodeFigures {
    double seconds;
    double peak;
    // Counts single channel values, so a frame clipped on both sides adds two.
    long clipped;
};

static bool decode_figures(const std::vector<char> &data, DecodeFigures &fig)
{
    mpg123_handle *mh = mpg123_new(nullptr, nullptr);
    if (!mh) return false;
    // Gapless decoding cuts the encoder's delay and padding, so the length measured is that of the
    // music.
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // Clearing the default formats first leaves float stereo at synth_rate as the only output,
    // which the cast to float below relies on.
    mpg123_format_none(mh);
    mpg123_format(mh, (long)synth_rate, MPG123_STEREO, MPG123_ENC_FLOAT_32);
    fig = DecodeFigures{0.0, 0.0, 0};
    long frames = 0;
    bool ok = mpg123_open_feed(mh) == MPG123_OK &&
              mpg123_feed(mh, (const unsigned char *)data.data(), data.size()) == MPG123_OK;
    std::vector<unsigned char> out(1 << 16);
    while (ok) {
        size_t done = 0;
        // A call can deliver samples along with a code other than OK, so they are counted before
        // rc is looked at. The whole file was fed beforehand, which makes NEED_MORE a normal end;
        // NEW_FORMAT just announces the format and the loop goes on.
        int rc = mpg123_read(mh, out.data(), out.size(), &done);
        const float *s = (const float *)out.data();
        for (size_t i = 0; i < done / sizeof(float); i++) {
            double a = std::fabs(s[i]);
            if (a > fig.peak) fig.peak = a;
            if (a >= 32767.0 / 32768.0) fig.clipped++;
        }
        // done is in bytes and a stereo float frame takes 8, so a full buffer of 65536 bytes adds
        // 8192 frames.
        frames += (long)(done / (2 * sizeof(float)));
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) ok = false;
    }
    mpg123_delete(mh);
    fig.seconds = frames / synth_rate;
    return ok && frames > 0;
}

// The mean of the left and right levels the demo's flash reads, per 10 ms frame.
static bool flash_frames(std::vector<char> &data, std::vector<float> &level)
{
    int channel;
    FSOUND_STREAM *stream = offline_track_start(data, MUSIC_MIX_RATE, MUSIC_SOFTWARE_CHANNELS, &channel);
    if (!stream) return false;
    // One second more than the score lasts: a 190 s score would give 19100 frames.
    long frames = (long)(score_length_seconds() * 100.0) + 100;
    // The callback ignores the samples it is handed and reads the meter instead, adding one level
    // per call; the index in level is thus the frame number the other functions count by.
    offline_track_pull(stream, check_frame, frames * check_frame, false, [&](const int16_t *, int) {
        float left = 0.0f, right = 0.0f;
        FSOUND_GetCurrentLevels(channel, &left, &right);
        level.push_back((left + right) * 0.5f);
    });
    offline_track_close(stream);
    return channel >= 0;
}

// Frame f has heard the audio up to (f + 1) x 10 ms.
static double frame_end(size_t f)
{
    return (f + 1) * 0.01;
}

struct SectionFigures {
    int accents, accents_lit;
    int between, between_lit;
    float weakest_accent;   // lowest of the accents' highest mean levels
    float loudest_between;  // highest mean level between accents
};

// An accent counts as seen when a frame within 80 ms after it lights; the
// frames from 20 ms before to 120 ms after an accent belong to it, the rest
// are between accents.
static SectionFigures section_figures(const std::vector<float> &level, const std::vector<double> &accents,
                                      double from, double to)
{
    // The extremes start at the far ends for min and max. Without accents the weakest stays at
    // 1.0, which means nothing, so report_sections prints dashes.
    SectionFigures fig{0, 0, 0, 0, 1.0f, 0.0f};
    for (double a : accents) {
        // The range is half open: an accent right on a border belongs to the later section alone.
        if (a < from || a >= to) continue;
        fig.accents++;
        float top = 0.0f;
        // An accent at 1.503 s starts at frame 150, which ends at 1.51 s, and takes in frames up
        // to 157, which ends at 1.58 s; frame 158 would end past the limit of 1.583 s.
        for (size_t f = (size_t)(a * 100.0); f < level.size() && frame_end(f) <= a + 0.08; f++)
            top = std::max(top, level[f]);
        fig.accents_lit += lit(top);
        fig.weakest_accent = std::min(fig.weakest_accent, top);
    }
    for (size_t f = (size_t)(from * 100.0); f < level.size() && frame_end(f) <= to; f++) {
        bool near_accent = false;
        // All accents are tested, not just this section's, so the tail of a kick just before the
        // border is not held against the next section. For an accent at 1.503 s, frames 148 to 161
        // are left out.
        for (double a : accents) near_accent = near_accent || (frame_end(f) > a - 0.02 && frame_end(f) < a + 0.12);
        if (near_accent) continue;
        fig.between++;
        fig.between_lit += lit(level[f]);
        fig.loudest_between = std::max(fig.loudest_between, level[f]);
    }
    return fig;
}

static std::vector<double> accent_times(void)
{
    std::vector<double> times;
    // render_kicks uses the same velocity limit to choose the kicks it mixes at full accent level;
    // the two must change together.
    for (const ScoreNote &note : score_notes())
        if (note.voice == VOICE_KICK && note.velocity >= 0.999f) times.push_back(note.start);
    return times;
}

static double percent(int part, int whole)
{
    // An empty group gives 0%, so a section with no frames between accents passes the limit on
    // those.
    return whole ? 100.0 * part / whole : 0.0;
}

static bool report_sections(const std::vector<float> &level)
{
    std::vector<double> accents = accent_times();
    float pause_from, pause_to;   // centiseconds
    beat_flash_pause(&pause_from, &pause_to);
    bool ok = true;
    std::printf("  section      from     to  accents   lit  weakest | between  lit  loudest\n");
    for (size_t s = 0; s < score_sections.size(); s++) {
        double from = score_section_start((int)s);
        double to = from + score_sections[s].beats * score_beat_seconds;
        SectionFigures fig = section_figures(level, accents, from, to);
        std::printf("  %-10s %6.1f %6.1f  %7d", score_sections[s].name, from, to, fig.accents);
        if (fig.accents > 0)
            std::printf(" %5.1f%%  %5.3f ", percent(fig.accents_lit, fig.accents), fig.weakest_accent);
        else
            std::printf("      -      -  ");
        std::printf(" | %6d %5.1f%%  %5.3f", fig.between, percent(fig.between_lit, fig.between), fig.loudest_between);
        // The pause must cover the whole section; one it covers in part is judged as usual.
        bool flash_off = from * 100.0 >= pause_from && to * 100.0 <= pause_to;
        bool met = fig.accents == 0 ? fig.between_lit == 0
                                    : percent(fig.accents_lit, fig.accents) >= 90.0 &&
                                          percent(fig.between_lit, fig.between) < 10.0;
        std::printf("%s\n", flash_off ? "  (flash off in the demo)" : met ? "" : "  MISSED");
        // Inside the pause a section with accents is excused, but one without accents must stay
        // dark even there.
        ok = ok && (met || (flash_off && fig.accents > 0));
    }
    return ok;
}

// A failure here prints a message and leaves the verdict alone.
static void write_levels(const char *path, const std::vector<float> &level)
{
    FILE *file = std::fopen(path, "w");
    if (!file) {
        std::fprintf(stderr, "kivurel_music: cannot write %s\n", path);
        return;
    }
    for (size_t f = 0; f < level.size(); f++) std::fprintf(file, "%.2f %.4f\n", frame_end(f), level[f]);
    std::fclose(file);
}

bool music_check_file(const char *path, const char *levels_path)
{
    std::vector<char> data;
    if (!read_file(path, data)) {
        std::fprintf(stderr, "kivurel_music: cannot read %s\n", path);
        return false;
    }
    DecodeFigures dec;
    std::vector<float> level;
    if (!decode_figures(data, dec) || !flash_frames(data, level)) {
        std::fprintf(stderr, "kivurel_music: %s does not decode\n", path);
        return false;
    }
    if (levels_path) write_levels(levels_path, level);
    std::printf("%s: %.3f s, peak %.4f of full scale, %ld samples at full scale\n", path, dec.seconds,
                dec.peak, dec.clipped);
    // report_sections comes first so that the table is printed even when the length or clipping
    // fails the track.
    bool ok = report_sections(level) && dec.seconds >= 189.0 && dec.seconds <= 191.0 && dec.clipped == 0;
    std::printf("%s\n", ok ? "all goals met" : "GOALS MISSED");
    return ok;
}
