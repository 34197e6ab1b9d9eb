// MP3 encoding of the finished track with libmp3lame.
#pragma once
#include "synth_voice.h"

// Encodes `track` (44.1 kHz stereo) at 192 kbit/s into `path`, through a
// temporary file renamed at the end so `path` is never left half written.
// Returns false (with a message on stderr) when the file cannot be written.
bool music_encode_mp3(const SynthSound &track, const char *path);
