/*
 * Processes whole sounds in memory, sample by sample, and keeps no state between calls. The echo
 * and the reverb read one sound and add to another, which must already be at least as long as the
 * input; what would ring on past the input's end is dropped. The high-pass and the limiter change
 * their sound in place. The peak envelope only measures, giving one value per sample, the same
 * shape the limiter accepts as a moving ceiling.
 */
#include "synth_effects.h"
#include "synth_filter.h"
#include "synth_osc.h"
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <thread>

void synth_echo(const SynthSound &in, double delay_s, float feedback, SynthSound &out)
{
    size_t n = in.left.size();
    // Must come to at least one sample, since `i % d` divides by it.
    size_t d = (size_t)(delay_s * synth_rate);
    std::vector<float> line_l(d, 0.0f), line_r(d, 0.0f);
    float tone_l = 0.0f, tone_r = 0.0f;   // one-pole low-pass states in the loop
    const float tone = 0.35f;
    for (size_t i = 0; i < n; i++) {
        size_t k = i % d;
        // Each cell is read before it is overwritten, so it holds what was written `d` samples
        // ago. With a delay of 0.25 s (11025 samples) a click is heard on the left after 0.25 s,
        // on the right after 0.5 s, then on the left again.
        float echo_l = line_l[k], echo_r = line_r[k];
        tone_l += tone * (echo_r - tone_l);
        tone_r += tone * (echo_l - tone_r);
        // The input enters on the left only, then crosses sides each repeat.
        line_l[k] = 0.5f * (in.left[i] + in.right[i]) + feedback * tone_l;
        line_r[k] = feedback * tone_r;
        out.left[i] += echo_l;
        out.right[i] += echo_r;
    }
}

// `pos` marks the oldest sample, which is read and then replaced; `store` is the state of the
// low-pass in the feedback path.
struct ReverbComb {
    std::vector<float> line;
    size_t pos;
    float store;
};
struct ReverbAllpass {
    std::vector<float> line;
    size_t pos;
};

static float comb_step(ReverbComb &c, float in, float feedback, float damp)
{
    float out = c.line[c.pos];
    // Higher `damp` makes the high tones die sooner. The low-pass passes a steady level unchanged,
    // so `feedback` must stay below 1 for the tail to fade.
    c.store = out * (1.0f - damp) + c.store * damp;
    c.line[c.pos] = in + c.store * feedback;
    if (++c.pos == c.line.size()) c.pos = 0;
    return out;
}

// A single 1 comes out as -1 at once, then as 1, 0.5, 0.25 and so on, one line length apart, which
// thickens the comb echoes.
static float allpass_step(ReverbAllpass &a, float in)
{
    float delayed = a.line[a.pos];
    a.line[a.pos] = in + delayed * 0.5f;
    if (++a.pos == a.line.size()) a.pos = 0;
    return delayed - in;
}

static void reverb_side(const std::vector<float> &in, int spread, float room, float damp,
                        std::vector<float> &out)
{
    static const int comb_len[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};  // samples
    static const int allpass_len[4] = {556, 441, 341, 225};
    ReverbComb combs[8];
    ReverbAllpass passes[4];
    for (int i = 0; i < 8; i++) combs[i] = ReverbComb{std::vector<float>(comb_len[i] + spread, 0.0f), 0, 0.0f};
    for (int i = 0; i < 4; i++) passes[i] = ReverbAllpass{std::vector<float>(allpass_len[i] + spread, 0.0f), 0};
    // Room 0.5 gives 0.84 and room 1 gives 0.98, still below 1. At 0.84 each comb raises a steady
    // input 1 / 0.16 = 6.25 times, the eight together 50 times; the 0.015 below brings that back
    // to 0.75.
    float feedback = room * 0.28f + 0.7f;
    for (size_t i = 0; i < in.size(); i++) {
        float x = in[i] * 0.015f;
        float sum = 0.0f;
        for (ReverbComb &c : combs) sum += comb_step(c, x, feedback, damp);
        for (ReverbAllpass &a : passes) sum = allpass_step(a, sum);
        out[i] += sum;
    }
}

void synth_reverb(const SynthSound &in, float room, float damp, SynthSound &out)
{
    std::vector<float> mono(in.left.size());
    for (size_t i = 0; i < mono.size(); i++) mono[i] = in.left[i] + in.right[i];
    // The two sides share only `mono`, which neither changes, and write to separate channels, so
    // no lock is needed. The join must come before `mono` goes out of scope. std::ref is needed
    // because a thread otherwise copies its arguments.
    std::thread left(reverb_side, std::cref(mono), 0, room, damp, std::ref(out.left));
    reverb_side(mono, 23, room, damp, out.right);
    left.join();
}

static void highpass_side(std::vector<float> &x, float coef)
{
    float last_in = 0.0f, last_out = 0.0f;
    for (float &v : x) {
        float out = coef * (last_out + v - last_in);
        // Keeps the unfiltered sample before `v` is overwritten in place. A constant input then
        // adds no difference, and the output decays to zero.
        last_in = v;
        last_out = out;
        v = out;
    }
}

void synth_highpass(SynthSound &sound, double hz)
{
    float coef = (float)(1.0 / (1.0 + 6.283185307179586 * hz / synth_rate));
    highpass_side(sound.left, coef);
    highpass_side(sound.right, coef);
}

// Sliding maximum with a monotonic queue, as in the limiter below.
std::vector<float> synth_peak_envelope(const SynthSound &sound, double radius_s)
{
    size_t n = sound.left.size(), r = (size_t)(radius_s * synth_rate);
    std::vector<float> level(n), env(n);
    for (size_t i = 0; i < n; i++) level[i] = std::max(std::fabs(sound.left[i]), std::fabs(sound.right[i]));
    std::deque<size_t> window;  // indices of falling levels
    // Runs `r` samples past the end, because the value for a sample is known only `r` samples
    // later. With r = 2, step 5 covers samples 1 to 5 and fills env[3].
    for (size_t i = 0; i < n + r; i++) {
        if (i < n) {
            while (!window.empty() && level[window.back()] <= level[i]) window.pop_back();
            window.push_back(i);
        }
        while (window.front() + 2 * r < i) window.pop_front();
        if (i >= r) env[i - r] = level[window.front()];
    }
    return env;
}

// Gain needed at each sample, the minimum of it over the look-ahead window,
// a slow release, then a moving average as long as the window: the average
// of values that each already cover the peak can never exceed its gain.
float synth_limit(SynthSound &mix, const std::vector<float> &ceiling, double lookahead_s, double release_s)
{
    size_t n = mix.left.size();
    // At least one sample, so that the window is never empty and the average never divides by
    // zero.
    size_t w = std::max<size_t>(1, (size_t)(lookahead_s * synth_rate));
    std::vector<float> need(n);
    for (size_t i = 0; i < n; i++) {
        float peak = std::max(std::fabs(mix.left[i]), std::fabs(mix.right[i]));
        // A ceiling list of any length other than `n` counts as one value, its first, so it must
        // not be empty.
        float top = ceiling.size() == n ? ceiling[i] : ceiling[0];
        // One gain for both channels keeps the stereo balance: a peak of 1.2 under a ceiling of
        // 0.96 needs 0.8.
        need[i] = peak > top ? top / peak : 1.0f;
    }
    std::vector<float> held(n);
    std::deque<size_t> window;  // indices of rising need values: a sliding minimum
    for (size_t i = n + w; i-- > 0;) {
        if (i < n) {
            while (!window.empty() && need[window.back()] >= need[i]) window.pop_back();
            window.push_back(i);
        }
        while (!window.empty() && window.front() >= i + w) window.pop_front();
        if (i < n) held[i] = need[window.front()];
    }
    // Scanning backwards, the deque's front is the minimum of need[i .. i+w-1].
    float release = 1.0f - synth_decay_coef((float)release_s);
    float gain = 1.0f, deepest = 1.0f;
    for (size_t i = 0; i < n; i++) {
        // Falls at once but climbs back slowly, and never exceeds the held minimum, which the
        // average below relies on.
        gain = std::min(held[i], gain + (1.0f - gain) * release);
        held[i] = gain;
        deepest = std::min(deepest, gain);
    }
    double sum = 0.0;
    for (size_t i = 0; i < n; i++) {
        sum += held[i];
        if (i >= w) sum -= held[i - w];
        // The first samples have fewer than `w` values behind them. With w = 3 and one peak that
        // needs 0.5, the gain steps through 0.83 and 0.67 and reaches 0.5 right on the peak.
        float g = (float)(sum / (double)std::min(i + 1, w));
        mix.left[i] *= g;
        mix.right[i] *= g;
    }
    return deepest;
}
