/*
 * Renders the score into one stereo track. Two threads take alternate notes, each adding into its
 * own dry, reverb and echo buses, which are summed once both are done. The echo feeds the reverb,
 * and the wet sound joins the dry mix to form the bed. Kicks stay out of the buses: they are laid
 * down in a buffer of their own, the bed is limited to the room they leave, and only then are the
 * two added and sent through the master limiter and the closing fade. All these buffers have the
 * score's length, and notes that ring past it are cut.
 */
#include "music_mix.h"
#include "score.h"
#include "synth_effects.h"
#include "synth_osc.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

// How much of each instrument goes to the dry mix, the reverb and the echo,
// and where it stands (-1 left, 1 right).
struct MixSends {
    float dry, reverb, echo, pan;
};

// The kick has no case of its own because render_share does not send it through the buses.
static MixSends mix_sends(ScoreVoice voice)
{
    switch (voice) {
    case VOICE_SNARE: return {1.0f, 0.25f, 0.0f, 0.0f};
    case VOICE_CLAP: return {1.0f, 0.35f, 0.0f, 0.05f};
    case VOICE_HAT: return {0.7f, 0.05f, 0.0f, 0.3f};
    case VOICE_OPEN_HAT: return {0.7f, 0.1f, 0.0f, -0.3f};
    case VOICE_CRASH: return {0.7f, 0.3f, 0.0f, -0.15f};
    case VOICE_CHIP_NOISE: return {0.9f, 0.1f, 0.0f, 0.0f};
    case VOICE_BASS: return {1.0f, 0.0f, 0.0f, 0.0f};
    case VOICE_CHIP_BASS: return {1.0f, 0.05f, 0.0f, 0.0f};
    case VOICE_LEAD: return {0.9f, 0.3f, 0.35f, 0.0f};
    case VOICE_CHIP_LEAD: return {0.9f, 0.15f, 0.3f, 0.1f};
    case VOICE_BELL: return {0.8f, 0.6f, 0.4f, 0.0f};
    case VOICE_PLUCK: return {0.8f, 0.35f, 0.45f, 0.0f};
    case VOICE_RISER: return {0.8f, 0.4f, 0.0f, 0.0f};
    case VOICE_PAD: return {0.8f, 0.6f, 0.0f, 0.0f};
    case VOICE_STAB: return {0.85f, 0.35f, 0.15f, 0.0f};
    case VOICE_CHIP_ARP: return {0.85f, 0.15f, 0.15f, 0.0f};
    default: return {1.0f, 0.0f, 0.0f, 0.0f};
    }
}

struct MixBuses {
    SynthSound dry, reverb, echo;
};

static void sound_alloc(SynthSound &s, size_t n)
{
    s.left.assign(n, 0.0f);
    s.right.assign(n, 0.0f);
}

// Adds to the buses without ever resizing them, so they must have been allocated to full length.
static void add_note(const SynthSound &note, float gain, const MixSends &send, size_t at, MixBuses &buses)
{
    // The inner min keeps the unsigned subtraction from wrapping when a note starts past the end;
    // n is then 0. With buses of 1000 samples, a note of 300 at 900 gets 100.
    size_t n = std::min(note.left.size(), buses.dry.left.size() - std::min(at, buses.dry.left.size()));
    // Pan turns down the far side and leaves the near one alone: 0.3 gives 0.7 on the left and 1.0
    // on the right.
    float left = gain * std::min(1.0f, 1.0f - send.pan), right = gain * std::min(1.0f, 1.0f + send.pan);
    for (size_t i = 0; i < n; i++) {
        float l = note.left[i] * left, r = note.right[i] * right;
        buses.dry.left[at + i] += l * send.dry;
        buses.dry.right[at + i] += r * send.dry;
        buses.reverb.left[at + i] += l * send.reverb;
        buses.reverb.right[at + i] += r * send.reverb;
        buses.echo.left[at + i] += l * send.echo;
        buses.echo.right[at + i] += r * send.echo;
    }
}

// Drums are one-shots made once; everything else is synthesized per note.
struct MixWork {
    // MixWork borrows all it points to from render_notes, which joins both threads before any of
    // it goes away.
    const std::vector<ScoreNote> *notes;
    const SynthSound *drums;   // VOICE_CHIP_NOISE + 1 one-shots
    std::atomic<int> *done;
};

// With two shares, one thread takes notes 0, 2, 4 and the other 1, 3, 5. Each writes to its own
// buses, so the counter is the only thing both change and no lock is needed.
static void render_share(MixWork work, int share, int shares, MixBuses *buses)
{
    SynthSound sound;
    for (size_t i = share; i < work.notes->size(); i += shares) {
        const ScoreNote &note = (*work.notes)[i];
        size_t at = (size_t)std::lround(note.start * synth_rate);
        MixSends send = mix_sends(note.voice);
        if (note.voice == VOICE_KICK) {
            // mixed apart, see render_kicks
        } else if (score_is_drum(note.voice)) {
            add_note(work.drums[note.voice], note.velocity, send, at, *buses);
        } else {
            // The number passed with the note comes from its place in the score, not from the
            // thread, so another split of the work would pass the same one.
            synth_voice_render(note, 0x9e3779b9u * (unsigned)(i + 1), sound);
            add_note(sound, 1.0f, send, at, *buses);
        }
        // Kicks are counted too, though nothing is mixed for them: render_notes loops until the
        // count reaches the number of notes.
        work.done->fetch_add(1);
    }
}

static void render_notes(const std::vector<ScoreNote> &notes, size_t length, MixBuses &out)
{
    SynthSound drums[VOICE_CHIP_NOISE + 1];
    // The array is indexed by voice, so the drums must be the voices from 0 to VOICE_CHIP_NOISE; a
    // drum added after that needs a larger array.
    for (int v = 0; v <= VOICE_CHIP_NOISE; v++) synth_drum_render((ScoreVoice)v, 1234u + v, drums[v]);
    std::atomic<int> done{0};
    MixBuses second;
    for (MixBuses *b : {&out, &second}) {
        sound_alloc(b->dry, length);
        sound_alloc(b->reverb, length);
        sound_alloc(b->echo, length);
    }
    MixWork work{&notes, drums, &done};
    std::thread helper(render_share, work, 1, 2, &second);
    std::thread own(render_share, work, 0, 2, &out);
    int shown = -1;
    while (done.load() < (int)notes.size()) {
        int percent = (int)(100.0 * done.load() / notes.size());
        if (percent / 10 != shown / 10) {
            std::printf("\r  notes: %3d%%", percent);
            std::fflush(stdout);
            shown = percent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The counter says that the notes are mixed, but it is the joins that end the threads, and a
    // std::thread destroyed unjoined would terminate the program.
    own.join();
    helper.join();
    std::printf("\r  notes: 100%% (%zu notes)\n", notes.size());
    SynthSound *pairs[3][2] = {{&out.dry, &second.dry}, {&out.reverb, &second.reverb}, {&out.echo, &second.echo}};
    for (auto &pair : pairs) {
        for (size_t i = 0; i < length; i++) {
            pair[0]->left[i] += pair[1]->left[i];
            pair[0]->right[i] += pair[1]->right[i];
        }
    }
}

// The kicks go round the bed's limiter: their level is set here alone, so
// the accents reach the flash threshold and nothing else does.
static void render_kicks(const std::vector<ScoreNote> &notes, SynthSound &kicks)
{
    SynthSound kick;
    synth_drum_render(VOICE_KICK, 1234u, kick);
    for (const ScoreNote &note : notes) {
        if (note.voice != VOICE_KICK) continue;
        bool accent = note.velocity >= 0.999f;
        // Accents all get the same peak whatever their exact velocity; a kick at velocity 0.8 gets
        // 0.44.
        float gain = accent ? music_kick_peak : 0.55f * note.velocity;
        size_t at = (size_t)std::lround(note.start * synth_rate);
        for (size_t i = 0; i < kick.left.size() && at + i < kicks.left.size(); i++) {
            kicks.left[at + i] += kick.left[i] * gain;
            kicks.right[at + i] += kick.right[i] * gain;
        }
    }
}

// The bed may fill what the kicks leave of the ceiling: the sum stays under
// it except in the few milliseconds of each kick's attack.
static void limit_bed(SynthSound &bed, const SynthSound &kicks)
{
    std::vector<float> room = synth_peak_envelope(kicks, 0.012);
    // The floor keeps the bed from vanishing under a loud kick. Were the ceiling 0.5, a kick at
    // 0.3 would leave 0.2, while one at 0.48 would leave 0.06 and not 0.02.
    for (float &r : room) r = std::max(0.06f, music_bed_ceiling - r);
    synth_limit(bed, room, 0.005, 0.12);
}

void music_mix_render(SynthSound &out)
{
    std::vector<ScoreNote> notes = score_notes();
    size_t length = (size_t)std::lround(score_length_seconds() * synth_rate);
    MixBuses buses;
    render_notes(notes, length, buses);

    std::printf("  echo and reverb\n");
    std::fflush(stdout);
    SynthSound wet;
    sound_alloc(wet, length);
    // The echo comes before the reverb because the loop below mixes its output into the reverb's
    // input.
    synth_echo(buses.echo, score_beat_seconds * 0.75, 0.42f, wet);
    for (size_t i = 0; i < length; i++) {   // the echoes ring in the room too
        buses.reverb.left[i] += 0.3f * wet.left[i];
        buses.reverb.right[i] += 0.3f * wet.right[i];
    }
    // wet already holds the echoes here, and they are heard directly only as long as the reverb
    // adds to it and does not replace it.
    synth_reverb(buses.reverb, 0.86f, 0.35f, wet);

    std::printf("  master\n");
    std::fflush(stdout);
    // The dry bus is moved, not copied, so buses.dry must not be used after this.
    out = std::move(buses.dry);
    for (size_t i = 0; i < length; i++) {
        out.left[i] = (out.left[i] + wet.left[i]) * music_bed_gain;
        out.right[i] = (out.right[i] + wet.right[i]) * music_bed_gain;
    }
    synth_highpass(out, 25.0);
    SynthSound kicks;
    // render_kicks only adds, so its buffer has to start as silence. It must also be filled before
    // limit_bed, which works out the bed's room from it.
    sound_alloc(kicks, length);
    render_kicks(notes, kicks);
    limit_bed(out, kicks);
    for (size_t i = 0; i < length; i++) {
        out.left[i] += kicks.left[i];
        out.right[i] += kicks.right[i];
    }
    // A single ceiling for the whole track, where limit_bed passes a list made from the kicks'
    // envelope.
    float master_gain = synth_limit(out, {music_master_ceiling}, 0.0015, 0.05);
    synth_fade_end(out, 0.4);
    // The gain is turned into decibels of reduction: 0.5 prints as 6.0 dB, and 1.0 means that no
    // peak was touched.
    std::printf("  master limiter: at most %.1f dB off a peak\n", -20.0 * std::log10(master_gain));
}
