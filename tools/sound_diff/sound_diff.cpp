// kivurel_sound_diff: compares two raw sound files sample by sample. Two
// builds of the demo mix the same sound to within one step a sample: the
// decoder and the resampler Debian ships take other SIMD paths on other
// CPUs, which round a sample now and then the other way. More than that is
// a difference of ours.
//
// With --encodings the two are the sound of two MP3 encodings of one track
// whose samples differ in their last bits (the music generated on two Debian
// releases, whose libm rounds a few functions otherwise). LAME then decides
// otherwise here and there (a scale factor, a Huffman table, the bit
// reservoir's share), and where it does, the two sounds differ by up to
// both encodings' own coding noise: at most twice its amplitude, 6 dB above
// it. At 192 kbps the track's coding noise, heard at the mixing rate, is
// 28.4 dB below the track over the whole and 19.6 dB below it in its worst
// second; the bounds are those less 6 dB. A note, a level or a time of ours
// that differs falls below them: the track a sample late is 14.5 dB off,
// 10 % quieter 20 dB, and a second of silence is 0 dB in that second.
#include "common/raw_sound.h"
#include "music/music.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <algorithm>

static const char *USAGE =
    "Usage: kivurel_sound_diff [--encodings] A B\n"
    "Compares two raw sound files (s16le stereo at %d Hz, as kivurel_capture\n"
    "--raw-sound writes them) sample by sample and prints how many samples differ\n"
    "and by how many steps at most.\n"
    "\n"
    "      --encodings  A and B are the sound of two MP3 encodings of one track whose\n"
    "                   samples differ in their last bits (the music generated on two\n"
    "                   releases): also prints B's signal-to-noise ratio against A,\n"
    "                   over the whole and in its worst second, and judges by them\n"
    "  -h, --help       show this help and exit\n"
    "\n"
    "Exit status: 0 when the files are of the same length and no sample differs by\n"
    "more than one step (with --encodings: B is at least %.0f dB over the whole and\n"
    "%.0f dB in every second, as far as an MP3 encoder's rounding can take it), 1\n"
    "otherwise, 2 when a file cannot be read or the command line is wrong.\n";

static const int ALLOWED_STEPS = 1;   // the libraries' rounding
static const double ENCODINGS_WHOLE_DB = 22.0;
static const double ENCODINGS_SECOND_DB = 13.0;
// A quiet second is judged against the track's mean level 20 dB down, so
// that the rounding of a near silence does not count as its whole signal.
static const double QUIET_SECOND_FLOOR = 0.01;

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

// The energy of A and of B - A, over the whole and in each second.
struct Energies {
    double signal = 0, noise = 0;
    std::vector<double> second_signal, second_noise;
};

static Energies energies_of(const std::vector<int16_t> &a, const std::vector<int16_t> &b, size_t common)
{
    Energies e;
    const size_t second = 2 * MUSIC_MIX_RATE;
    for (size_t i = 0; i < common; i++) {
        if (i % second == 0) {
            e.second_signal.push_back(0);
            e.second_noise.push_back(0);
        }
        double signal = a[i], noise = b[i] - a[i];
        e.second_signal.back() += signal * signal;
        e.second_noise.back() += noise * noise;
    }
    for (size_t s = 0; s < e.second_signal.size(); s++) {
        e.signal += e.second_signal[s];
        e.noise += e.second_noise[s];
    }
    return e;
}

static double ratio_db(double signal, double noise)
{
    if (noise == 0)
        return INFINITY;
    return signal > 0 ? 10 * log10(signal / noise) : -INFINITY;
}

// Prints B's signal-to-noise ratios against A; true when they are within
// the encodings' bounds.
static bool judge_encodings(const std::vector<int16_t> &a, const std::vector<int16_t> &b, size_t common)
{
    Energies e = energies_of(a, b, common);
    size_t seconds = e.second_signal.size(), worst = 0;
    double floor = seconds > 0 ? QUIET_SECOND_FLOOR * e.signal / (double)seconds : 0, worst_db = INFINITY;
    for (size_t s = 0; s < seconds; s++) {
        double db = ratio_db(std::max(e.second_signal[s], floor), e.second_noise[s]);
        if (db < worst_db)
            worst_db = db, worst = s;
    }
    double whole_db = ratio_db(e.signal, e.noise);
    printf("signal to noise: %.1f dB over the whole (at least %.0f wanted), ", whole_db, ENCODINGS_WHOLE_DB);
    if (std::isinf(worst_db))
        printf("no second differs\n");
    else
        printf("%.1f dB at the worst second, from %zu s (at least %.0f wanted)\n", worst_db, worst,
               ENCODINGS_SECOND_DB);
    return whole_db >= ENCODINGS_WHOLE_DB && worst_db >= ENCODINGS_SECOND_DB;
}

int main(int argc, char **argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        printf(USAGE, MUSIC_MIX_RATE, ENCODINGS_WHOLE_DB, ENCODINGS_SECOND_DB);
        return 0;
    }
    bool encodings = argc > 1 && strcmp(argv[1], "--encodings") == 0;
    if (argc - encodings != 3)
        return usage_error("needs two files, A and B");
    const char *path_a = argv[1 + encodings], *path_b = argv[2 + encodings];
    std::vector<int16_t> a, b;
    if (!read_sound(path_a, &a) || !read_sound(path_b, &b))
        return 2;
    size_t common = a.size() < b.size() ? a.size() : b.size(), differ = 0;
    int largest = 0;
    for (size_t i = 0; i < common; i++) {
        int difference = abs(a[i] - b[i]);
        differ += difference != 0;
        largest = difference > largest ? difference : largest;
    }
    if (a.size() != b.size())
        printf("the lengths differ: %s has %zu samples, %s %zu\n", path_a, a.size(), path_b, b.size());
    printf("%zu samples, %zu differ, largest difference %d steps\n", common, differ, largest);
    bool close = encodings ? judge_encodings(a, b, common) : largest <= ALLOWED_STEPS;
    return a.size() == b.size() && close ? 0 : 1;
}
