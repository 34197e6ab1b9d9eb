// Our own sound library: the FSOUND_ interface the demo was written for,
// implemented with libmpg123 (decoding), libsoxr (resampling) and SDL audio
// (output). Only what the demo uses exists.
#pragma once

typedef struct FSOUND_STREAM FSOUND_STREAM;
typedef struct FSOUND_DSPUNIT FSOUND_DSPUNIT;

// File access by name goes through these five callbacks.
typedef void *(*FSOUND_OPENCALLBACK)(const char *name);   // 0 when it cannot open
typedef void (*FSOUND_CLOSECALLBACK)(void *handle);
typedef int (*FSOUND_READCALLBACK)(void *buffer, int size, void *handle);  // bytes read
typedef int (*FSOUND_SEEKCALLBACK)(void *handle, int pos, signed char mode);  // 0 on success
typedef int (*FSOUND_TELLCALLBACK)(void *handle);          // position in bytes

// Called once from the sound layer's own thread when a stream has played to
// its end (text null), or at a sync point (text set).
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

// Opens audio output at `mixrate` Hz with up to `maxsoftwarechannels`
// channels. Returns 1 on success, 0 when no output can be opened.
signed char FSOUND_Init(int mixrate, int maxsoftwarechannels, unsigned int flags);

// Shuts the layer down: stops output, releases every stream. Safe after
// SDL_Quit has already closed SDL's audio.
void FSOUND_Close(void);

void FSOUND_File_SetCallbacks(FSOUND_OPENCALLBACK open, FSOUND_CLOSECALLBACK close,
                              FSOUND_READCALLBACK read, FSOUND_SEEKCALLBACK seek,
                              FSOUND_TELLCALLBACK tell);

// Milliseconds of decoded audio kept ahead of the output for streams opened
// afterwards. Returns 1.
signed char FSOUND_Stream_SetBufferSize(int ms);

// Opens an MP3 stream: from memory when `mode` has FSOUND_LOADMEMORY
// (`name_or_data` points at `length` bytes, which must stay valid until the
// stream is closed), otherwise by name through the file callbacks.
// Returns null when the data cannot be decoded.
FSOUND_STREAM *FSOUND_Stream_Open(const char *name_or_data, unsigned int mode, int offset, int length);

signed char FSOUND_Stream_SetEndCallback(FSOUND_STREAM *stream, FSOUND_STREAMCALLBACK callback, void *userdata);

// Starts `stream` on `channel` (FSOUND_FREE: any free one). Returns the
// channel number, or -1 on failure (a null stream, no free channel).
int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM *stream, FSOUND_DSPUNIT *dsp, signed char startpaused);

signed char FSOUND_SetPaused(int channel, signed char paused);

// Writes the peak absolute sample of each output channel over the audio being
// heard now (about the last 20 ms), 0 to 1 of full scale. Writes nothing for
// a channel that does not exist. Returns 1, or 0 for no such channel.
signed char FSOUND_GetCurrentLevels(int channel, float *left, float *right);

// Stops and releases a stream. Returns 1, or 0 for a null stream.
signed char FSOUND_Stream_Close(FSOUND_STREAM *stream);
