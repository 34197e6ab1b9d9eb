/*
 * Encodes float samples into a constant-bitrate MP3 held in memory, and builds sine tones on top
 * of that. The encoder is configured first, since lame_init_params fixes its settings; the samples
 * are then scaled, encoded and flushed. The tag is copied over the start last, when the totals it
 * records are known.
 */
#include "test_mp3.h"
#include <algorithm>
#include <cmath>
#include <lame.h>

std::vector<unsigned char> test_mp3(std::vector<float> left, std::vector<float> right, int channels, int rate,
                                    int kbps)
{
    const int frames = (int)left.size();
    lame_global_flags *lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : STEREO);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 2);
    lame_init_params(lame);
    float scale = lame_get_scale(lame);   // LAME lowers the level (by 3 %)
    for (int i = 0; i < frames; i++) {
        left[i] /= scale;
        right[i] /= scale;
    }
    // LAME's worst case is 1.25 bytes per frame plus 7200; the second 7200 leaves room for the
    // flush.
    std::vector<unsigned char> mp3((size_t)frames * 5 / 4 + 7200 * 2);
    int size = lame_encode_buffer_ieee_float(lame, left.data(), right.data(), frames, mp3.data(), (int)mp3.size());
    size += lame_encode_flush(lame, mp3.data() + size, (int)mp3.size() - size);
    mp3.resize(size > 0 ? (size_t)size : 0);
    unsigned char tag[2880];
    size_t tag_size = lame_get_lametag_frame(lame, tag, sizeof tag);
    if (tag_size <= mp3.size())
        std::copy(tag, tag + tag_size, mp3.begin());   // replaces the empty tag frame at the start
    lame_close(lame);
    return mp3;
}

std::vector<unsigned char> test_tone_mp3(int rate, double seconds, double hz, double amplitude)
{
    std::vector<float> tone((size_t)(rate * seconds));
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = (float)(amplitude * sin(2 * M_PI * hz * i / rate));
    return test_mp3(tone, tone, 2, rate, 128);
}
