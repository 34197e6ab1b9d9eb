// The record of a stretch, for comparing two builds without a video: a line
// per frame with its time, a hash of its 16-bit pixels and a hash of its
// sound, and the sound itself as raw samples. Each goes to a temporary file
// renamed to its final name at the end, as the video does.
//
// The hashes are FNV-1a (64 bits) over bytes whose order does not depend on
// the machine: a frame's pixels row by row, without the padding at the ends
// of rows, each as two bytes, low first; the frame's stereo samples in the
// same way (s16le). A line reads "TIME FRAME_HASH SOUND_HASH": seconds with
// three decimals, then each hash as 16 hexadecimal digits.
#include "capture.h"
#include "common/raw_sound.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <unistd.h>

struct RecordFile {
    std::string path;   // the final name, empty for none
    std::string temp;   // the file being written
    FILE *file;         // null for none
};

static RecordFile record_hashes, record_sound;

static const uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325ull;
static const uint64_t FNV_PRIME = 0x100000001b3ull;

static uint64_t hash_add_16(uint64_t hash, uint16_t value)
{
    hash = (hash ^ (value & 0xFF)) * FNV_PRIME;
    return (hash ^ (value >> 8)) * FNV_PRIME;
}

static uint64_t hash_frame(SDL_Surface *frame)
{
    if (SDL_MUSTLOCK(frame))
        SDL_LockSurface(frame);
    uint64_t hash = FNV_OFFSET_BASIS;
    for (int y = 0; y < frame->h; y++) {
        const Uint16 *row = (const Uint16 *)((const uint8_t *)frame->pixels + (size_t)y * frame->pitch);
        for (int x = 0; x < frame->w; x++)
            hash = hash_add_16(hash, row[x]);
    }
    if (SDL_MUSTLOCK(frame))
        SDL_UnlockSurface(frame);
    return hash;
}

static uint64_t hash_sound(const int16_t *samples, int frames)
{
    uint64_t hash = FNV_OFFSET_BASIS;
    for (int i = 0; i < frames * 2; i++)
        hash = hash_add_16(hash, (uint16_t)samples[i]);
    return hash;
}

static bool record_file_open(RecordFile *record, const std::string &path, const char *role)
{
    record->path = path;
    record->file = nullptr;
    if (path.empty())
        return true;
    record->temp = temp_path_for(path, role);
    temp_add(record->temp);
    record->file = fopen(record->temp.c_str(), "wb");
    if (!record->file)
        capture_error("cannot write %s: %s", path.c_str(), strerror(errno));
    return record->file != nullptr;
}

bool record_open(const CaptureOptions &options, SDL_Surface *frame)
{
    if (!options.hashes.empty() && frame->format->BytesPerPixel != 2) {
        capture_error("the screen's pixels (%d bits) are in a form the hashes cannot take",
                      frame->format->BitsPerPixel);
        return false;
    }
    if (record_file_open(&record_hashes, options.hashes, "hashes") &&
        record_file_open(&record_sound, options.raw_sound, "raw"))
        return true;
    record_abandon();
    return false;
}

// A failed write: says so and removes both files.
static bool record_failed(const RecordFile &record)
{
    capture_error("cannot write %s: %s", record.path.c_str(), strerror(errno));
    record_abandon();
    return false;
}

bool record_add_frame(double time, SDL_Surface *frame, const int16_t *samples, int frames)
{
    if (record_hashes.file && fprintf(record_hashes.file, "%.3f %016" PRIx64 " %016" PRIx64 "\n", time,
                                      hash_frame(frame), hash_sound(samples, frames)) < 0)
        return record_failed(record_hashes);
    if (record_sound.file && !raw_sound_write(record_sound.file, samples, (size_t)frames * 2))
        return record_failed(record_sound);
    return true;
}

// Closes the file; a full disk shows here. False when anything failed.
static bool record_file_close(RecordFile *record)
{
    bool written = !ferror(record->file);
    written = fclose(record->file) == 0 && written;
    record->file = nullptr;
    return written;
}

bool record_finish(void)
{
    for (RecordFile *record : {&record_hashes, &record_sound})
        if (record->file && !record_file_close(record))
            return record_failed(*record);
    for (RecordFile *record : {&record_hashes, &record_sound}) {
        if (record->path.empty())
            continue;
        if (rename(record->temp.c_str(), record->path.c_str()) != 0)
            return record_failed(*record);
        temp_keep(record->temp);
        record->temp.clear();
    }
    return true;
}

void record_abandon(void)
{
    for (RecordFile *record : {&record_hashes, &record_sound}) {
        if (record->file)
            fclose(record->file);
        record->file = nullptr;
        if (!record->temp.empty()) {
            unlink(record->temp.c_str());
            temp_keep(record->temp);
            record->temp.clear();
        }
    }
}
