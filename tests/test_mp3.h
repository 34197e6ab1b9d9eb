// MP3 fixtures, encoded with LAME from a known signal.
#pragma once
#include <vector>

// `left` and `right` (full scale 1.0, the same length) at `rate` Hz as a
// constant `kbps` MP3 of `channels` channels (1 takes the left side). The
// sides stay apart (no joint stereo), LAME's lowering of the level is undone
// and its tag is written, so a gapless decoder gives back exactly the
// frames that went in, at their level.
std::vector<unsigned char> test_mp3(std::vector<float> left, std::vector<float> right, int channels, int rate,
                                    int kbps);

// `seconds` of a sine tone of `hz` at `amplitude` of full scale, stereo,
// 128 kbps.
std::vector<unsigned char> test_tone_mp3(int rate, double seconds, double hz, double amplitude);
