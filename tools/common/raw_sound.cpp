/*
 * Converts samples to and from bytes with shifts and masks, so the machine's byte order plays no
 * part.
 */
#include "common/raw_sound.h"

#include <cerrno>

bool raw_sound_write(FILE *file, const int16_t *samples, size_t count)
{
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; i++) {
        // The unsigned cast keeps the bit pattern: -2 is 0xFFFE, written as FE FF.
        bytes[2 * i] = (uint16_t)samples[i] & 0xFF;
        bytes[2 * i + 1] = (uint16_t)samples[i] >> 8;
    }
    return fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool raw_sound_read(const std::string &path, std::vector<int16_t> *samples)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t piece[1 << 16];
    size_t got;
    while ((got = fread(piece, 1, sizeof piece, file)) > 0)
        bytes.insert(bytes.end(), piece, piece + got);
    // Picked before fclose, which may change errno; a read error outranks an odd length.
    int error = ferror(file) ? errno : bytes.size() % 2 != 0 ? EINVAL : 0;
    fclose(file);
    if (error != 0) {
        errno = error;
        return false;
    }
    samples->resize(bytes.size() / 2);
    for (size_t i = 0; i < samples->size(); i++)
        (*samples)[i] = (int16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return true;
}
