// The demo and its track run offline, away from any clock or sound device:
// the capture, the benchmark, the music check and the listening tools drive
// them through here.
//
// Frames: frame k of a run at `fps` frames per second reads the virtual
// clock at k x 1000 / fps milliseconds (rounded), and after it the sound
// layer mixes the samples from round(k x rate / fps) to round((k + 1) x
// rate / fps), so a run of any length pulls every sample once; the next
// frame's beat flash reads the level of that sound.
#pragma once
#include "sound/fsound.h"

#include <cstdint>
#include <functional>
#include <vector>

// Runs frame k of the demo (started with the virtual clock and the offline
// sound output). Returns false once the demo has ended.
bool offline_frame_run(long k, double fps);

// Mixes frame k's share of the sound into `audio` (stereo, resized); gives
// its length in stereo frames.
int offline_frame_audio(long k, double fps, std::vector<int16_t> *audio);

// A track in memory, opened and playing through the sound layer's offline
// output at `rate` with `software_channels` channels (FSOUND_Init's).
// `channel` receives the channel it plays on. Null, with the layer closed
// again, when the layer or the stream does not open.
FSOUND_STREAM *offline_track_start(const std::vector<char> &mp3, int rate, int software_channels, int *channel);
// Closes the stream and the sound layer, and ends the offline output.
void offline_track_close(FSOUND_STREAM *stream);

// Pulls the mix in pieces of `piece` stereo frames, calling `each_piece`
// after every one, until `limit` frames have been pulled or, with
// `to_the_end`, `stream` has ended (its end callback is taken for this).
// Returns the frames pulled.
typedef std::function<void(const int16_t *samples, int frames)> OfflinePiece;
long offline_track_pull(FSOUND_STREAM *stream, int piece, long limit, bool to_the_end,
                        const OfflinePiece &each_piece);
