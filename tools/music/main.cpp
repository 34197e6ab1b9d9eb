// kivurel_music: synthesizes the demo's track and writes it as an MP3.
//   kivurel_music <out.mp3>          render and encode
//   kivurel_music --check <in.mp3> [levels.txt]
//                                    report the beat flash the track drives
#include "music_check.h"
#include "music_encode.h"
#include "music_mix.h"
#include "score.h"
#include <chrono>
#include <cstdio>
#include <cstring>

static double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int main(int argc, char **argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--check") == 0)
        return music_check_file(argv[2], argc == 4 ? argv[3] : nullptr) ? 0 : 1;
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: kivurel_music <out.mp3>\n       kivurel_music --check <in.mp3> [levels.txt]\n");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    std::printf("kivurel_music: synthesizing %.1f s of music\n", score_length_seconds());
    std::fflush(stdout);
    SynthSound track;
    music_mix_render(track);
    std::printf("  synthesized in %.1f s\n", seconds_since(start));
    std::fflush(stdout);
    if (!music_encode_mp3(track, argv[1])) return 1;
    std::printf("kivurel_music: wrote %s in %.1f s\n", argv[1], seconds_since(start));
    return 0;
}
