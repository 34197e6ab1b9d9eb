/*
 * Gives the decoder one read and one seek function over either a memory block or an open file. An
 * open function fills a SoundSource, and a non-null memory pointer then marks the block case.
 * Reads and seeks work in positions relative to the stream's start, so data before it stays out of
 * reach. Files go through five replaceable callbacks, which default to the C library's streams.
 */
#include "sound/sound_source.h"
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

static void *sound_stdio_open(const char *name) { return fopen(name, "rb"); }
static void sound_stdio_close(void *handle) { fclose((FILE *)handle); }
static int sound_stdio_read(void *buffer, int size, void *handle)
{
    return (int)fread(buffer, 1, (size_t)size, (FILE *)handle);
}
static int sound_stdio_seek(void *handle, int pos, signed char mode) { return fseek((FILE *)handle, pos, mode); }
static int sound_stdio_tell(void *handle) { return (int)ftell((FILE *)handle); }

static FSOUND_OPENCALLBACK file_open = sound_stdio_open;
static FSOUND_CLOSECALLBACK file_close = sound_stdio_close;
static FSOUND_READCALLBACK file_read = sound_stdio_read;
static FSOUND_SEEKCALLBACK file_seek = sound_stdio_seek;
static FSOUND_TELLCALLBACK file_tell = sound_stdio_tell;

void sound_source_set_callbacks(FSOUND_OPENCALLBACK open, FSOUND_CLOSECALLBACK close,
                                FSOUND_READCALLBACK read, FSOUND_SEEKCALLBACK seek,
                                FSOUND_TELLCALLBACK tell)
{
    file_open = open ? open : sound_stdio_open;
    file_close = close ? close : sound_stdio_close;
    file_read = read ? read : sound_stdio_read;
    file_seek = seek ? seek : sound_stdio_seek;
    file_tell = tell ? tell : sound_stdio_tell;
}

// With offset 100 and length 1000 the stream starts at byte 100 and holds 900 bytes. The block is
// not copied, so it must outlive the source.
bool sound_source_open_memory(SoundSource *source, const void *data, int offset, int length)
{
    if (!data || offset < 0 || length <= 0 || offset >= length)
        return false;
    source->memory = (const unsigned char *)data;
    source->file = nullptr;
    source->start = offset;
    source->length = length - offset;
    source->position = 0;
    return true;
}

bool sound_source_open_file(SoundSource *source, const char *name, int offset, int length)
{
    if (!name || offset < 0 || length < 0)
        return false;
    void *file = file_open(name);
    if (!file)
        return false;
    // Reads carry on from the file's own position, so it must stand at the stream's start before
    // the first one.
    if (file_seek(file, offset, SEEK_SET) != 0) {
        file_close(file);
        return false;
    }
    source->memory = nullptr;
    source->file = file;
    // Copied so that a later sound_source_set_callbacks cannot hand this handle to functions that
    // did not open it.
    source->file_close = file_close;
    source->file_read = file_read;
    source->file_seek = file_seek;
    source->file_tell = file_tell;
    source->start = offset;
    source->length = length > 0 ? length : -1;
    source->position = 0;
    return true;
}

void sound_source_close(SoundSource *source)
{
    // The pointers are cleared below, so closing twice does no harm.
    if (source->file)
        source->file_close(source->file);
    source->file = nullptr;
    source->memory = nullptr;
}

ssize_t sound_source_read(void *handle, void *buffer, size_t bytes)
{
    SoundSource *source = (SoundSource *)handle;
    // The read callback takes an int size; a larger request simply comes back short.
    int64_t wanted = (int64_t)std::min(bytes, (size_t)INT_MAX);
    // At position 890 of 900, a request for 4096 bytes becomes 10. Without a known length, the
    // callback's own count marks the end.
    if (source->length >= 0)
        wanted = std::max<int64_t>(0, std::min(wanted, source->length - source->position));
    if (wanted == 0)
        return 0;
    if (source->memory) {
        memcpy(buffer, source->memory + source->start + source->position, (size_t)wanted);
        source->position += wanted;
        return (ssize_t)wanted;
    }
    int got = source->file_read(buffer, (int)wanted, source->file);
    if (got < 0)
        return -1;
    source->position += got;
    return got;
}

// The stream's end, from `start`, for a file without a given length.
static int64_t sound_source_file_end(SoundSource *source)
{
    if (source->file_seek(source->file, 0, SEEK_END) != 0)
        return -1;
    int64_t end = (int64_t)source->file_tell(source->file) - source->start;
    // Measuring moved the file to its end; this puts it back, so a seek refused afterwards leaves
    // reading where it was.
    source->file_seek(source->file, (int)(source->start + source->position), SEEK_SET);
    return end;
}

off_t sound_source_seek(void *handle, off_t offset, int whence)
{
    SoundSource *source = (SoundSource *)handle;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = source->position;
    else if (whence == SEEK_END)
        base = source->length >= 0 ? source->length : sound_source_file_end(source);
    else if (whence != SEEK_SET)
        return -1;
    int64_t target = base + (int64_t)offset;
    // The base is tested by itself because a failed measurement gives -1, which an offset of 5
    // would turn into a plausible 4. A target equal to the length is allowed, and the next read
    // returns 0.
    if (base < 0 || target < 0 || (source->length >= 0 && target > source->length))
        return -1;
    if (source->file) {
        if (source->start + target > INT_MAX || source->file_seek(source->file, (int)(source->start + target), SEEK_SET) != 0)
            return -1;
    }
    // Changed only once the file has moved, so both stay in step.
    source->position = target;
    return (off_t)target;
}
