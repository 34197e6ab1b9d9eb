// Where a stream's bytes come from: a block of memory, or a file reached
// through the five file callbacks. mpg123 reads both through the same two
// functions, so the decoder never touches the bytes itself.
#pragma once
#include "sound/fsound.h"
#include <cstdint>
#include <sys/types.h>

struct SoundSource {
    const unsigned char *memory;   // the block, or null for a file
    void *file;                    // handle from the open callback
    int64_t start;                 // byte offset of the stream's first byte
    int64_t length;                // bytes from `start`; -1: to the end of the file
    int64_t position;              // bytes from `start`
    // The file callbacks in force when the file was opened.
    FSOUND_CLOSECALLBACK file_close;
    FSOUND_READCALLBACK file_read;
    FSOUND_SEEKCALLBACK file_seek;
    FSOUND_TELLCALLBACK file_tell;
};

// Sets the callbacks for files opened by name; null ones fall back to the
// C library's streams.
void sound_source_set_callbacks(FSOUND_OPENCALLBACK open, FSOUND_CLOSECALLBACK close,
                                FSOUND_READCALLBACK read, FSOUND_SEEKCALLBACK seek,
                                FSOUND_TELLCALLBACK tell);

// The bytes from `offset` to `length` of a memory block. False when the
// offset lies outside the block.
bool sound_source_open_memory(SoundSource *source, const void *data, int offset, int length);

// The file `name` through the file callbacks, from `offset`, `length`
// bytes long (0: to its end). False when it cannot be opened or sought.
bool sound_source_open_file(SoundSource *source, const char *name, int offset, int length);

void sound_source_close(SoundSource *source);

// Reader functions in the shape mpg123_replace_reader_handle wants.
ssize_t sound_source_read(void *source, void *buffer, size_t bytes);
off_t sound_source_seek(void *source, off_t offset, int whence);
