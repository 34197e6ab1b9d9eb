/*
 * Gives test programs their environment, SDL surfaces with known pixels, scratch directories, and
 * two ways to run code in another process. test_run executes a program and collects its output
 * through pipes, while test_child_run forks and runs a function whose result comes back as raw
 * bytes. Both wait for the child before they return. The directory helpers build on each other:
 * test_linked_data fills a directory from test_temp_dir, which is removed when the process that
 * made it exits normally.
 */
#include "test_support.h"
#include "driver/demo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Every test program runs headless and knows where the build put the demo,
// its data and its tools, whoever starts it. The demo runs with gamma ramps
// asked for, as SDL 1.2 programs had them: SDL's dummy driver refuses them,
// so the gamma still ends up in the frame.
static bool environment_ready = [] {
    // The final 0 keeps a value that is already set, so a caller can override any of these from
    // outside. Programs started later inherit them.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("KIVUREL_GAMMA", "hardware", 0);
    setenv("KIVUREL_DATA_DIR", KIVUREL_TEST_DATA_DIR, 0);
    setenv("KIVUREL_BINARY", KIVUREL_TEST_BINARY, 0);
    setenv("KIVUREL_TOOLS_DIR", KIVUREL_TEST_TOOLS_DIR, 0);
    return true;
}();

// `fill` is a raw pixel value in the surface's own format, not an RGB triple. An unsupported depth
// gives nullptr.
SDL_Surface *test_surface(int w, int h, int bpp, uint32_t fill)
{
    SDL_Surface *s = nullptr;
    if (bpp == 16)
        s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
    else if (bpp == 24 || bpp == 32)
        s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bpp, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    else if (bpp == 8) {
        s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
        // With a grey ramp as palette, index i shows as grey level i.
        SDL_Color grey[256];
        for (int i = 0; i < 256; i++)
            grey[i].r = grey[i].g = grey[i].b = (Uint8)i;
        SDL_SetColors(s, grey, 0, 256);
    }
    if (s)
        SDL_FillRect(s, nullptr, fill);
    return s;
}

uint32_t test_grid_cell_colour(int column, int row)
{
    // Each cell gets its own value, from 0x0800 at (0, 0) to 0x0800 + 32 + 31 = 0x083F at (31, 1).
    // None is 0, the sheet's colour key, so no cell turns transparent.
    return 0x0800 + 32u * row + column;
}

SDL_Surface *test_grid_sheet(void)
{
    SDL_Surface *sheet = test_surface(512, 32, 16, 0);
    for (int row = 0; row < 2; row++)
        for (int column = 0; column < 32; column++) {
            SDL_Rect cell = {(Sint16)(16 * column), (Sint16)(16 * row), 16, 16};
            SDL_FillRect(sheet, &cell, test_grid_cell_colour(column, row));
        }
    SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, 0);
    return sheet;
}

SDL_Surface *test_screen(void)
{
    // Also sets the demo's global `screen`, so code drawing there writes to the surface returned
    // here.
    screen = test_surface(DEMO_WIDTH, DEMO_HEIGHT, 16, 0);
    return screen;
}

uint32_t test_pixel(SDL_Surface *s, int x, int y)
{
    // Rows are `pitch` bytes apart, which can be more than the width times the pixel size.
    // Coordinates are not checked and must lie inside the surface.
    const uint8_t *p = (const uint8_t *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: return *p;
    case 2: return *(const uint16_t *)p;
    case 3: return p[0] | (p[1] << 8) | (p[2] << 16);
    default: return *(const uint32_t *)p;
    }
}

static std::string env_or(const char *name, const char *fallback)
{
    const char *v = getenv(name);
    // A variable set to nothing counts as unset.
    return v && *v ? v : fallback;
}

// Absolute, as runs start in directories of their own; `path` as it is when
// it does not exist.
static std::string absolute(const std::string &path)
{
    char *full = realpath(path.c_str(), nullptr);
    std::string result = full ? full : path;
    free(full);
    return result;
}

std::string test_data_dir(void) { return absolute(env_or("KIVUREL_DATA_DIR", KIVUREL_TEST_DATA_DIR)); }
std::string test_binary(void) { return env_or("KIVUREL_BINARY", KIVUREL_TEST_BINARY); }

std::string test_tool(const char *relative_path)
{
    return absolute(env_or("KIVUREL_TOOLS_DIR", KIVUREL_TEST_TOOLS_DIR) + std::string("/") + relative_path);
}

static double now_seconds(void)
{
    // The monotonic clock keeps timeouts right when the wall clock is changed.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static void drain(int fd, std::string *into, bool *open)
{
    // One read per call is enough: whatever is left makes the next poll return at once. A read of
    // 0 means every writer has closed, whereas EAGAIN and EINTR leave the stream open.
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0)
        into->append(buf, (size_t)n);
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        *open = false;
}

RunCondition test_after_seconds(double seconds)
{
    // Time counts from the making of the condition, not from the start of the child.
    double start = now_seconds();
    return [start, seconds](const RunResult &) { return now_seconds() - start >= seconds; };
}

RunCondition test_output_holds(const std::string &text)
{
    // Searches all standard output collected so far, so a text split between two reads is still
    // found.
    return [text](const RunResult &so_far) { return so_far.out.find(text) != std::string::npos; };
}

RunResult test_run(const std::vector<std::string> &argv, const std::string &workdir,
                   const std::vector<std::string> &env, double timeout_s,
                   int signal_number, const RunCondition &signal_when)
{
    RunResult r{-1, -1, false, "", ""};
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        // _exit, here and below, skips the exit handlers and stdio buffers copied from the test
        // program. 126 means the directory could not be entered, 127 that the program could not be
        // executed.
        if (!workdir.empty() && chdir(workdir.c_str()) != 0)
            _exit(126);
        // putenv keeps the pointer it is given, hence the copy.
        for (const std::string &e : env)
            putenv(strdup(e.c_str()));
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(strdup(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, and a relative args[0] is resolved from `workdir`, entered
        // above.
        execv(args[0], args.data());
        _exit(127);
    }
    r.pid = pid;
    // While the parent held a write end, the pipes would never report their end and the loop below
    // would run into the timeout.
    close(out_pipe[1]);
    close(err_pipe[1]);
    fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
    fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
    bool out_open = true, err_open = true;
    double deadline = now_seconds() + timeout_s;
    bool signal_sent = signal_number == 0;
    while (out_open || err_open) {
        // Without a condition the signal goes out on the first pass.
        if (!signal_sent && (!signal_when || signal_when(r))) {
            kill(pid, signal_number);
            signal_sent = true;
        }
        double left = deadline - now_seconds();
        if (left <= 0) {
            // A killed run still reaches waitpid below, and its status becomes 128 + 9 = 137.
            r.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (!signal_sent && left > 0.01)
            left = 0.01;   // seconds until the condition is asked again
        struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        // The added millisecond keeps the last fraction of the time left from becoming a zero
        // timeout. The 0.01 s cap gives 11 ms.
        poll(fds, 2, (int)(left * 1000) + 1);
        // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the read
        // is what notices the end.
        if (out_open && fds[0].revents)
            drain(out_pipe[0], &r.out, &out_open);
        if (err_open && fds[1].revents)
            drain(err_pipe[0], &r.err, &err_open);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(out_pipe[0]);
    close(err_pipe[0]);
    // Death by signal is reported as a shell does it: SIGTERM gives 128 + 15 = 143.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

std::string test_read_file(const std::string &path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool test_write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Closing first flushes the buffer, so a failed late write shows in the result too.
    out.close();
    return !out.fail();
}

bool test_write_file(const std::string &path, const std::vector<unsigned char> &bytes)
{
    return test_write_file(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<unsigned char> test_random_bytes(unsigned seed, size_t size)
{
    // The C++ standard fixes this generator's sequence, so a seed gives the same bytes with any
    // library.
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(size);
    for (unsigned char &byte : bytes)
        byte = (unsigned char)random();
    return bytes;
}

// Appends `value` as `size` little-endian bytes, or a four-letter tag.
static void append_le(std::vector<unsigned char> *bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; i++)
        bytes->push_back((unsigned char)(value >> (8 * i)));
}

static void append_tag(std::vector<unsigned char> *bytes, const char *tag)
{
    for (int i = 0; i < 4; i++)
        bytes->push_back((unsigned char)tag[i]);
}

std::vector<unsigned char> test_wav_tone(int rate, int frames)
{
    const uint32_t data_bytes = (uint32_t)frames * 2;
    std::vector<unsigned char> wav;
    append_tag(&wav, "RIFF");
    // The size counts all that follows it: 4 for "WAVE", 24 for the format chunk and 8 for the
    // data chunk's header make 36, then the samples.
    append_le(&wav, 36 + data_bytes, 4);
    append_tag(&wav, "WAVE");
    append_tag(&wav, "fmt ");
    append_le(&wav, 16, 4);                   // the format chunk's size
    append_le(&wav, 1, 2);                    // PCM
    append_le(&wav, 1, 2);                    // mono
    append_le(&wav, (uint32_t)rate, 4);
    append_le(&wav, (uint32_t)rate * 2, 4);   // bytes per second
    append_le(&wav, 2, 2);                    // bytes per frame
    append_le(&wav, 16, 2);                   // bits per sample
    append_tag(&wav, "data");
    append_le(&wav, data_bytes, 4);
    // A 440 Hz sine peaking at 12000. Going through int16_t and uint16_t keeps a negative sample's
    // two's complement bits. At rate 1760, sample 1 is the peak, 0x2EE0, stored as E0 2E.
    for (int i = 0; i < frames; i++)
        append_le(&wav, (uint16_t)(int16_t)(12000 * sin(2 * M_PI * 440.0 * i / rate)), 2);
    return wav;
}

static std::vector<std::string> temp_dirs;   // made by this process, removed at its end
static pid_t temp_dirs_owner;

static void remove_temp_dirs(void)
{
    if (getpid() != temp_dirs_owner)
        return;   // a forked child that exits normally leaves them to the test program
    for (const std::string &dir : temp_dirs) {
        // With an error code remove_all reports instead of throwing, so one stubborn directory
        // does not keep the others from being removed.
        std::error_code error;
        std::filesystem::remove_all(dir, error);
        if (error)
            fprintf(stderr, "could not remove %s: %s\n", dir.c_str(), error.message().c_str());
    }
}

std::string test_temp_dir(const char *name)
{
    std::string templ = std::string(env_or("TMPDIR", "/tmp")) + "/kivurel-" + name + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    const char *dir = mkdtemp(buf.data());
    if (!dir)
        return "";
    // The handler is registered once, with the first directory. A forked child inherits both list
    // and handler, which is why the owner's pid is kept.
    if (temp_dirs.empty()) {
        temp_dirs_owner = getpid();
        atexit(remove_temp_dirs);
    }
    temp_dirs.push_back(dir);
    return dir;
}

// The report crosses a pipe as plain bytes, so it must hold no pointers or strings that own
// memory: text goes in char arrays.
bool test_child_run(const std::function<void(void *report)> &body, void *report, size_t size,
                    const ChildMeanwhile &meanwhile)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::vector<char> out(size);
        body(out.data());
        _exit(write(fds[1], out.data(), size) == (ssize_t)size ? 0 : 3);
    }
    close(fds[1]);
    // Runs before the pipe is read, so a child with a report larger than the pipe's buffer stays
    // blocked in write until this returns.
    if (meanwhile)
        meanwhile(pid);
    std::vector<char> in(size);
    size_t got = 0;
    // A large report can arrive in pieces. A child that dies early closes the pipe, which ends the
    // loop with `got` short.
    for (ssize_t n; got < size && (n = read(fds[0], in.data() + got, size - got)) > 0;)
        got += (size_t)n;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    bool ok = got == size && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // On failure the test is marked failed and `report` is left untouched, so the caller's preset
    // values survive.
    EXPECT_TRUE(ok) << "the child run " << (got == size ? "failed" : "died");
    if (ok)
        memcpy(report, in.data(), size);
    return ok;
}

// Tests can remove or replace entries here without touching the build's data. Writing through a
// link would change the real file, so the link has to be removed first.
std::string test_linked_data(const char *name)
{
    std::string dir = test_temp_dir(name);
    std::string data = test_data_dir();
    std::filesystem::create_directory(dir + "/GFX");
    std::filesystem::create_symlink(data + "/kivurel.mp3", dir + "/kivurel.mp3");
    for (const auto &entry : std::filesystem::directory_iterator(data + "/GFX"))
        if (entry.path().extension() == ".png")
            std::filesystem::create_symlink(entry.path(), std::filesystem::path(dir) / "GFX" / entry.path().filename());
    return dir;
}

RunResult test_shell(const std::string &dir, const std::string &command)
{
    // Commands reach the real data through $DATA, even after a link in `dir` is gone.
    return test_run({"/bin/sh", "-c", command}, dir, {"DATA=" + test_data_dir()}, 120.0);
}
