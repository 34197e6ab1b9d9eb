/*
 * Encodes the float stereo track with LAME, a second at a time, into a ".part" file beside the
 * target. music_encode_mp3 owns the file and the encoder and encode_to does the writing; the
 * rename comes only after the flush, the tag and the close have succeeded. A failure along the way
 * removes the temporary file.
 */
#include "music_encode.h"
#include "synth_osc.h"
#include <lame.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

static bool encode_to(lame_global_flags *lame, const SynthSound &track, FILE *file)
{
    const int chunk = (int)synth_rate;  // samples per channel per call: a second
    // LAME's worst case for one call is 1.25 bytes per sample plus 7200: 62325 bytes for 44100
    // samples.
    std::vector<unsigned char> mp3(chunk * 5 / 4 + 7200);
    size_t total = track.left.size();
    for (size_t at = 0; at < total; at += chunk) {
        int n = (int)std::min<size_t>(chunk, total - at);
        int bytes = lame_encode_buffer_ieee_float(lame, &track.left[at], &track.right[at], n,
                                                  mp3.data(), (int)mp3.size());
        if (bytes < 0 || std::fwrite(mp3.data(), 1, bytes, file) != (size_t)bytes) return false;
        int percent = (int)(100 * (at + n) / total), before = (int)(100 * at / total);
        if (percent / 10 != before / 10) {
            std::printf("\r  encoding: %3d%%", percent);
            std::fflush(stdout);
        }
    }
    std::printf("\n");
    // LAME holds samples back between calls; without the flush the end of the track would be lost.
    int bytes = lame_encode_flush(lame, mp3.data(), (int)mp3.size());
    if (bytes < 0 || std::fwrite(mp3.data(), 1, bytes, file) != (size_t)bytes) return false;
    // The header frame tells decoders the encoder delay and padding, so the
    // decoded track starts and ends on the sample.
    lame_mp3_tags_fid(lame, file);
    return std::fflush(file) == 0 && !std::ferror(file);
}

bool music_encode_mp3(const SynthSound &track, const char *path)
{
    std::string temp = std::string(path) + ".part";
    FILE *file = std::fopen(temp.c_str(), "w+b");  // read back to place the tag
    if (!file) {
        std::fprintf(stderr, "kivurel_music: cannot write %s\n", temp.c_str());
        return false;
    }
    lame_global_flags *lame = lame_init();
    lame_set_in_samplerate(lame, (int)synth_rate);
    lame_set_out_samplerate(lame, (int)synth_rate);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_brate(lame, 192);
    lame_set_quality(lame, 3);
    bool ok = lame_init_params(lame) >= 0 && encode_to(lame, track, file);
    lame_close(lame);
    // fclose stands first so the file is closed even after a failed encode, and because it can
    // still report a failed write.
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path) != 0) ok = false;
    if (!ok) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "kivurel_music: cannot write %s\n", path);
    }
    return ok;
}
