// Small helpers shared by the test programs.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A software surface of the given depth (16: RGB565, 24/32: RGB888, 8:
// paletted with a grey ramp), filled with the raw value `fill`.
SDL_Surface *test_surface(int w, int h, int bpp, uint32_t fill);

// A 512x32x16 grid font sheet, keyed on 0, whose every cell is filled with
// a colour of its own: test_grid_cell_colour(column, row).
SDL_Surface *test_grid_sheet(void);
uint32_t test_grid_cell_colour(int column, int row);

// A fresh 640x400x16 surface for the scenes to draw on, installed as `screen`.
SDL_Surface *test_screen(void);

// Raw pixel value at (x, y).
uint32_t test_pixel(SDL_Surface *surface, int x, int y);

// The data directory the build made, the demo binary, and a tool the build
// made ("capture/kivurel_capture"), as an absolute path.
std::string test_data_dir(void);
std::string test_binary(void);
std::string test_tool(const char *relative_path);

// Runs a program to its end (or kills it after `timeout_s`), in `workdir`,
// with extra environment `env` ("NAME=value"). Standard input is empty.
// When `signal_number` is set, that signal is sent once `signal_when`
// holds; it is asked every few milliseconds with the output so far.
struct RunResult {
    int pid;             // the program's process, while it runs
    int status;          // exit status, or 128 + signal when killed by one
    bool timed_out;
    std::string out;     // standard output
    std::string err;     // standard error
};
typedef std::function<bool(const RunResult &so_far)> RunCondition;
RunResult test_run(const std::vector<std::string> &argv, const std::string &workdir,
                   const std::vector<std::string> &env, double timeout_s,
                   int signal_number = 0, const RunCondition &signal_when = nullptr);

// Runs a shell command in `dir`, where $DATA is the build's data directory.
RunResult test_shell(const std::string &dir, const std::string &command);

// Conditions for test_run: `seconds` have passed since the start (for a
// program that has to keep running that long); standard output holds `text`.
RunCondition test_after_seconds(double seconds);
RunCondition test_output_holds(const std::string &text);

// The whole of a file ("" when it cannot be read), and a file written whole
// (false when it cannot be).
std::string test_read_file(const std::string &path);
bool test_write_file(const std::string &path, const std::string &bytes);
bool test_write_file(const std::string &path, const std::vector<unsigned char> &bytes);

// Bytes of no format: the same `size` bytes for the same `seed`.
std::vector<unsigned char> test_random_bytes(unsigned seed, size_t size);

// A WAV file (16-bit mono PCM) of a 440 Hz tone, `frames` samples at
// `rate`: real audio, but not MP3 and not a picture.
std::vector<unsigned char> test_wav_tone(int rate, int frames);

// A fresh empty directory under the system's temporary directory. It is
// removed, with all it holds, when the test program ends.
std::string test_temp_dir(const char *name);

// A fresh working directory that links to the build's music and to each of
// its pictures one by one, so a test can replace a single picture: remove
// the link first, never write through it.
std::string test_linked_data(const char *name);

// Runs `body` in a forked child and hands back the plain struct it returns:
// the demo's state lives for one run, so each run gets a process of its own.
// `meanwhile`, when given, runs in the test program with the child's process
// while the child runs (to stop it, signal it). False (and a test failure)
// when the child died or returned nothing.
typedef std::function<void(int pid)> ChildMeanwhile;
bool test_child_run(const std::function<void(void *report)> &body, void *report, size_t size,
                    const ChildMeanwhile &meanwhile = nullptr);

template <typename Report>
Report test_in_child(const std::function<Report()> &body, Report failed, const ChildMeanwhile &meanwhile = nullptr)
{
    Report report = failed;
    if (!test_child_run([&](void *out) { *(Report *)out = body(); }, &report, sizeof report, meanwhile))
        return failed;
    return report;
}
