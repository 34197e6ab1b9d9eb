// Our own sound library: the FSOUND_ interface the demo was written for,
// implemented with libmpg123 (decoding), libsoxr (resampling) and libpulse
// or SDL audio (output). Only what the demo uses exists.
//
// A sample's way from the MP3 to the speaker and to the meter. The music
// (music/music.cpp) reads kivurel.mp3 whole into memory and opens a stream on
// it (sound_stream.cpp). The stream's source (sound_source.cpp) hands the
// bytes to libmpg123, which decodes them to float samples at the file's rate;
// libsoxr resamples them to the mixing rate and they wait as stereo 16-bit
// frames (sound_decoder.cpp). The stream's decoder thread (offline,
// sound_render) moves them into its ring (sound_ring.cpp), keeping the stream
// buffer's length of sound ahead of the output. The mixer's sound_mix
// (sound_mixer.cpp), the one pull behind every output, takes each playing
// channel's frames from its ring, feeds them to the channel's level meter
// (level_meter.cpp) and sums the channels with clipping. An output pulls the
// mixer whenever it wants sound: the layer's own client of a PulseAudio
// server (sound_pulse.cpp), else SDL's audio device (sound_device.cpp), or,
// offline, the caller of sound_render (sound_offline.h: capture and tests).
// Before each mix the output tells when that mix will be heard;
// FSOUND_GetCurrentLevels then reads the meter over the window being heard
// now, leaving out what was mixed but is still held on its way to the
// speaker, and the beat flash (music/music.cpp) lights the screen from that.
#pragma once

typedef struct FSOUND_STREAM FSOUND_STREAM;
typedef struct FSOUND_DSPUNIT FSOUND_DSPUNIT;

// File access by name goes through these five callbacks.
typedef void *(*FSOUND_OPENCALLBACK)(const char *name);   // 0 when it cannot open
typedef void (*FSOUND_CLOSECALLBACK)(void *handle);
typedef int (*FSOUND_READCALLBACK)(void *buffer, int size, void *handle);  // bytes read
typedef int (*FSOUND_SEEKCALLBACK)(void *handle, int pos, signed char mode);  // 0 on success
typedef int (*FSOUND_TELLCALLBACK)(void *handle);          // position in bytes

// Called once when a stream has played to its end, after its last sample has
// left the mixer (text null); a sync point would set the text, but MP3
// streams have none. With a device it runs on the stream's decoder thread
// (never the audio callback, never the caller's thread); offline, inside
// sound_render. It must not close its own stream.
typedef signed char (*FSOUND_STREAMCALLBACK)(FSOUND_STREAM *stream, void *text, int length, void *userdata);

enum {
    FSOUND_FREE = -1,             // any free channel
    FSOUND_16BITS = 0x10,
    FSOUND_MONO = 0x20,
    FSOUND_SIGNED = 0x100,
    FSOUND_NORMAL = FSOUND_16BITS | FSOUND_SIGNED | FSOUND_MONO,
    FSOUND_LOADMEMORY = 0x8000,   // first argument of Stream_Open is the data, fourth its length
    FSOUND_MPEGACCURATE = 0x20000,
};

// Opens audio output at `mixrate` Hz (4000 to 192000) with up to
// `maxsoftwarechannels` channels (at most 256). Output is stereo signed
// 16-bit: to a PulseAudio server as a client of its own where one answers
// (and SDL_AUDIODRIVER names no other driver), else through SDL's audio
// subsystem, which the layer starts itself; after sound_use_offline_output
// none is opened. Returns 1 on success, 0 when no output can be opened. A
// second call closes the layer first.
signed char FSOUND_Init(int mixrate, int maxsoftwarechannels, unsigned int flags);

// Shuts the layer down: stops output, releases every stream still open and
// joins their threads. Safe after SDL_Quit has already closed SDL's audio.
void FSOUND_Close(void);

void FSOUND_File_SetCallbacks(FSOUND_OPENCALLBACK open, FSOUND_CLOSECALLBACK close,
                              FSOUND_READCALLBACK read, FSOUND_SEEKCALLBACK seek,
                              FSOUND_TELLCALLBACK tell);

// Milliseconds of decoded audio a stream's decoder thread keeps ahead of the
// output, for streams opened afterwards (1000 at start; never less than
// 4096 frames). Returns 1.
signed char FSOUND_Stream_SetBufferSize(int ms);

// Opens an MP3 stream: from memory when `mode` has FSOUND_LOADMEMORY
// (`name_or_data` points at a block of `length` bytes, which must stay valid
// until the stream is closed; decoding starts `offset` bytes into it),
// otherwise by name through the file callbacks (from byte `offset`, `length`
// bytes long or, for 0, to the end). The other mode bits describe raw PCM
// and do not apply to MP3: the file's own rate and channels are used.
// Returns null when the first frames do not decode (not MP3, empty, cut
// short) or before FSOUND_Init. The stream starts decoding at once.
FSOUND_STREAM *FSOUND_Stream_Open(const char *name_or_data, unsigned int mode, int offset, int length);

signed char FSOUND_Stream_SetEndCallback(FSOUND_STREAM *stream, FSOUND_STREAMCALLBACK callback, void *userdata);

// Starts `stream` on `channel` (FSOUND_FREE: the lowest free one; a given
// channel is taken over from whatever played there). Returns the channel
// number (0 or more), or -1 on failure: a null stream, no free channel, or a
// stream already started (a stream plays once, from its start).
int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM *stream, FSOUND_DSPUNIT *dsp, signed char startpaused);

signed char FSOUND_SetPaused(int channel, signed char paused);

// Writes the peak absolute sample of the channel's left and right output over
// the 20 ms or so being heard now (what the output still holds between the
// mixer and the speaker is left out; offline, the last 20 ms mixed), 0 to 1
// of full scale (32768 is 1). A paused channel or one whose stream has ended
// reads 0. Writes nothing for a channel that does not exist. Returns 1, or 0
// for no such channel.
signed char FSOUND_GetCurrentLevels(int channel, float *left, float *right);

// Stops and releases a stream, joining its decoder thread. Returns 1, or 0
// for a null or unknown stream.
signed char FSOUND_Stream_Close(FSOUND_STREAM *stream);
