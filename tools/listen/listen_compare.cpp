// What was heard against the track: holes where the recording is silent
// while the track goes on, and the moments the flash's rule is crossed.
#include "listen.h"
#include "music/music.h"
#include "sound/level_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

static const size_t HOLE_MIN_FRAMES = 2;   // one silent frame can be the track's own zero crossing
static const int QUIET = 4;               // a sample this small is the track's own silence
static const int SOUND_START = 64;        // a sample this loud is the track, not noise
static const double CHECK_EVERY_S = 0.5;  // alignment checks along the track
static const int CHECK_FRAMES = 512;
static const double CHECK_REACH_S = 0.02; // how far either side an alignment check looks
// Of the track's own magnitude: still the same audio. Through SDL, SDL and
// the server each resample on the way, which leaves 2-12 %; other audio
// gives 80 % and more.
static const double CHECK_MISMATCH = 0.3;

static bool frame_silent(const int16_t *frame)
{
    return frame[0] == 0 && frame[1] == 0;
}

static size_t first_sound(const std::vector<int16_t> &samples, size_t frames)
{
    size_t i = 0;
    while (i < frames && std::abs(samples[2 * i]) < SOUND_START && std::abs(samples[2 * i + 1]) < SOUND_START)
        i++;
    return i;
}

static bool track_quiet(const std::vector<int16_t> &track, long from, size_t frames)
{
    size_t begin = (size_t)std::max(0L, from), end = std::min(track.size() / 2, begin + frames);
    for (size_t j = begin; j < end; j++)
        if (std::abs(track[2 * j]) > QUIET || std::abs(track[2 * j + 1]) > QUIET)
            return false;
    return true;
}

// Stretches of digital silence in the recording from `from` to `limit`
// (first frame, length), leaving out silence that runs to the end.
static std::vector<std::pair<size_t, size_t>> silent_stretches(const std::vector<int16_t> &samples, size_t from,
                                                               size_t limit)
{
    std::vector<std::pair<size_t, size_t>> stretches;
    for (size_t i = from; i < limit;) {
        size_t run = 0;
        while (i + run < limit && frame_silent(&samples[2 * (i + run)]))
            run++;
        if (run >= HOLE_MIN_FRAMES && i + run < limit)
            stretches.push_back({i, run});
        i += std::max(run, (size_t)1);
    }
    return stretches;
}

static double block_mismatch(const ListenRecording &recording, const std::vector<int16_t> &track, size_t j,
                             long heard_at)
{
    double sum = 0.0;
    for (int k = 0; k < CHECK_FRAMES * 2; k++)
        sum += std::abs(recording.samples[(size_t)heard_at * 2 + k] - track[j * 2 + k]);
    return sum;
}

// The recording's offset against the track (recording frame = track frame
// + offset) where it matches track frame `j` best, searched from `low` to
// `high`; false where nothing there is the same audio.
static bool best_offset(const ListenRecording &recording, const std::vector<int16_t> &track, size_t j, long low,
                        long high, long *offset)
{
    double magnitude = 0.0, best = 1e300;
    for (int k = 0; k < CHECK_FRAMES * 2; k++)
        magnitude += std::abs(track[j * 2 + k]);
    long heard_frames = (long)(recording.samples.size() / 2);
    for (long o = low; o <= high; o++) {
        long heard_at = (long)j + o;
        if (heard_at < 0 || heard_at + CHECK_FRAMES > heard_frames)
            continue;
        double mismatch = block_mismatch(recording, track, j, heard_at);
        if (mismatch < best)
            best = mismatch, *offset = o;
    }
    return best <= CHECK_MISMATCH * magnitude;
}

// Counts the silences from `*next` that begin before recording frame
// `before` as dropouts, unless the track is silent there too; returns the
// frames they took.
static long count_dropouts(const std::vector<std::pair<size_t, size_t>> &silences, size_t *next, long before,
                           const std::vector<int16_t> &track, long offset, double frame_ms,
                           ListenDropouts *result)
{
    long frames = 0;
    for (; *next < silences.size() && (long)silences[*next].first < before; (*next)++) {
        size_t at = silences[*next].first, length = silences[*next].second;
        if (track_quiet(track, (long)at - offset, length))
            continue;
        frames += (long)length;
        result->count++;
        result->total_ms += length * frame_ms;
        result->longest_ms = std::max(result->longest_ms, length * frame_ms);
    }
    return frames;
}

ListenDropouts listen_dropouts(const ListenRecording &recording, const std::vector<int16_t> &track, double until_s)
{
    ListenDropouts result = {0, 0.0, 0.0, 0.0, 0.0, 0.0};
    const double frame_ms = 1000.0 / recording.rate;
    size_t heard_frames = recording.samples.size() / 2, track_frames = track.size() / 2;
    double until_frames = std::max(0.0, (until_s - recording.start_s) / recording.frame_s);
    size_t limit = until_frames < (double)heard_frames ? (size_t)until_frames : heard_frames;
    size_t i0 = first_sound(recording.samples, limit), j0 = first_sound(track, track_frames);
    result.first_heard_s = listen_frame_time(recording, (double)i0);
    std::vector<std::pair<size_t, size_t>> silences = silent_stretches(recording.samples, i0, limit);

    // Follow the track through the recording, one check a step: a silence
    // in between may have delayed it (by less than its length where the
    // server skipped what came too late); without one it must hold still.
    long offset = (long)i0 - (long)j0, reach = (long)(CHECK_REACH_S * recording.rate);
    size_t step = (size_t)(CHECK_EVERY_S * recording.rate), next_silence = 0;
    long silent_since = 0;   // frames of dropouts since the last check that found the track
    int checked = 0, matched = 0;
    for (size_t j = j0; j + CHECK_FRAMES <= track_frames && (long)j + offset + CHECK_FRAMES <= (long)limit; j += step) {
        silent_since += count_dropouts(silences, &next_silence, (long)j + offset, track, offset, frame_ms, &result);
        long found = offset;
        checked++;
        if (!best_offset(recording, track, j, offset - reach, offset + reach + silent_since, &found))
            continue;
        if (matched++ > 0 && silent_since == 0)
            result.drift_ms = std::max(result.drift_ms, std::fabs((double)(found - offset)) * frame_ms);
        offset = found;
        silent_since = 0;
    }
    count_dropouts(silences, &next_silence, std::min((long)limit, (long)track_frames + offset), track, offset,
                   frame_ms, &result);
    result.heard_fraction = checked ? (double)matched / checked : 0.0;
    return result;
}

std::vector<double> listen_heard_crossings(const ListenRecording &recording)
{
    std::vector<double> crossings;
    LevelMeter meter;
    level_meter_reset(&meter, recording.rate);
    size_t frames = recording.samples.size() / 2;
    bool was_lit = true;   // a crossing needs a dark slice before it
    for (size_t at = 0; at + meter.slice_frames <= frames; at += meter.slice_frames) {
        level_meter_feed(&meter, &recording.samples[2 * at], meter.slice_frames);
        float left, right;
        level_meter_read(&meter, 0, &left, &right);
        bool lit = beat_flash_lit(beat_flash_level(left, right));
        if (lit && !was_lit)
            crossings.push_back(listen_frame_time(recording, (double)(at + meter.slice_frames)));
        was_lit = lit;
    }
    return crossings;
}

std::vector<double> listen_flash_offsets_ms(const std::vector<double> &flash_s, const std::vector<double> &heard_s,
                                            double window_s)
{
    std::vector<double> offsets;
    for (double flash : flash_s) {
        auto next = std::lower_bound(heard_s.begin(), heard_s.end(), flash);
        double best = 1e300;
        if (next != heard_s.end()) best = *next - flash;
        if (next != heard_s.begin() && flash - *(next - 1) < std::fabs(best)) best = *(next - 1) - flash;
        if (std::fabs(best) <= window_s)
            offsets.push_back(-best * 1000.0);
    }
    return offsets;
}
