// kivurel_sound_diff: compares two raw sound files sample by sample. Two
// builds of the demo mix the same sound to within one step a sample: the
// decoder and the resampler Debian ships take other SIMD paths on other
// CPUs, which round a sample now and then the other way. More than that is
// a difference of ours.
#include "common/raw_sound.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char *USAGE =
    "Usage: kivurel_sound_diff A B\n"
    "Compares two raw sound files (s16le, as kivurel_capture --raw-sound writes them)\n"
    "sample by sample and prints how many samples differ and by how many steps at most.\n"
    "\n"
    "Exit status: 0 when the files are of the same length and no sample differs by\n"
    "more than one step, 1 otherwise, 2 when a file cannot be read or the command\n"
    "line is wrong.\n";

static const int ALLOWED_STEPS = 1;   // the libraries' rounding

static int usage_error(const char *message)
{
    fprintf(stderr, "kivurel_sound_diff: %s\nTry 'kivurel_sound_diff --help' for more information.\n", message);
    return 2;
}

static bool read_sound(const char *path, std::vector<int16_t> *samples)
{
    if (raw_sound_read(path, samples))
        return true;
    if (errno == EINVAL)
        fprintf(stderr, "kivurel_sound_diff: %s is not raw 16-bit sound: its length is odd\n", path);
    else
        fprintf(stderr, "kivurel_sound_diff: cannot read %s: %s\n", path, strerror(errno));
    return false;
}

int main(int argc, char **argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(USAGE, stdout);
        return 0;
    }
    if (argc != 3)
        return usage_error("needs two files, A and B");
    std::vector<int16_t> a, b;
    if (!read_sound(argv[1], &a) || !read_sound(argv[2], &b))
        return 2;
    size_t common = a.size() < b.size() ? a.size() : b.size(), differ = 0;
    int largest = 0;
    for (size_t i = 0; i < common; i++) {
        int difference = abs(a[i] - b[i]);
        differ += difference != 0;
        largest = difference > largest ? difference : largest;
    }
    if (a.size() != b.size())
        printf("the lengths differ: %s has %zu samples, %s %zu\n", argv[1], a.size(), argv[2], b.size());
    printf("%zu samples, %zu differ, largest difference %d steps\n", common, differ, largest);
    return a.size() == b.size() && largest <= ALLOWED_STEPS ? 0 : 1;
}
