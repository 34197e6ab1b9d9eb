// Clocks, statistics, and the child processes the measurements run in.
#include "bench.h"
#include "common/capture_defaults.h"
#include "common/program_dir.h"
#include "driver/schedule.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives the measurements their clocks, their result files and the launching of child processes.
// For one measurement the parent starts this program again in a child mode; the child writes its
// values as text lines to a temporary file, and the parent waits, reads them back into a map and
// deletes the file. The capture tool is launched the same way, but timed from outside by its wall
// time and by the CPU time of waited-for children. The scene functions at the end look up the
// shared table of scene windows.
extern char **environ;

// Seconds and nanoseconds joined into fractional microseconds: 12 s and 345,678,000 ns give
// 12,345,678.
static double clock_us(clockid_t clock)
{
    struct timespec now;
    clock_gettime(clock, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

double bench_thread_us(void)
{
    return clock_us(CLOCK_THREAD_CPUTIME_ID);
}

// The monotonic clock is one clock for all processes of the machine, so a parent may subtract its
// own reading from one its child wrote.
double bench_wall_us(void)
{
    return clock_us(CLOCK_MONOTONIC);
}

// A file that cannot be opened is passed over in silence here; the parent notices, because
// bench_result_read then finds nothing. Names must hold no spaces and at most 127 characters to be
// read back, and 17 digits bring a double back unchanged.
void bench_result_write(const BenchResult &result, const char *path)
{
    FILE *file = fopen(path, "w");
    if (!file)
        return;
    for (const auto &entry : result)
        fprintf(file, "%s %.17g\n", entry.first.c_str(), entry.second);
    fclose(file);
}

// Reading stops at the first line that is not a name and a number. An empty file counts as a
// failure, so a child that wrote nothing is not taken for a measurement.
static bool bench_result_read(const std::string &path, BenchResult *result)
{
    FILE *file = fopen(path.c_str(), "r");
    if (!file)
        return false;
    char name[128];
    double value;
    while (fscanf(file, "%127s %lf", name, &value) == 2)
        (*result)[name] = value;
    fclose(file);
    return !result->empty();
}

int bench_run_quietly(const std::vector<std::string> &args, const std::string &workdir)
{
    std::vector<char *> argv;
    // The cast only meets the signature of posix_spawnp; the strings belong to `args`, which
    // outlives the call.
    for (const std::string &arg : args)
        argv.push_back((char *)arg.c_str());
    argv.push_back(nullptr);
    // Set in this process's own environment, which the child receives through `environ`; the
    // values stay set for later launches too.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char cwd[PATH_MAX];
    // The child inherits the working directory, so this process moves to `workdir` for the launch
    // and back afterwards. No other thread may rely on relative paths meanwhile.
    if (!getcwd(cwd, sizeof cwd) || chdir(workdir.c_str()) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error stays connected, so the messages of a failing child are still seen.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (chdir(cwd) != 0 || error != 0)
        return -1;
    int status = 0;
    // A signal may interrupt the wait; without the retry the status would be read before the child
    // had ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal reports as a shell would: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The process id keeps two benchmarks running at once from sharing a file.
static std::string temp_file(const char *role)
{
    return "/tmp/kivurel_bench." + std::to_string(getpid()) + "." + role;
}

bool bench_run_child(const char *mode, const std::string &data_dir, BenchResult *result, double *started_us)
{
    std::string path = temp_file(mode);
    result->clear();
    *started_us = bench_wall_us();
    int status = bench_run_quietly({program_directory() + "/kivurel_bench", "--child", mode, path}, data_dir);
    // The exit status is tested first, so the file of a child that failed midway is never used.
    bool read = status == 0 && bench_result_read(path, result);
    unlink(path.c_str());
    if (!read)
        fprintf(stderr, "kivurel_bench: the %s measurement failed (status %d)\n", mode, status);
    return read;
}

double bench_children_cpu_us(void)
{
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

std::string bench_capture_binary(void)
{
    return program_directory() + "/../capture/kivurel_capture";
}

// The values are filled in even when the tool fails, so callers must go by the return value. The
// frame count is computed from the stretch and the frame rate, not counted in the output.
bool bench_run_capture(const std::string &data_dir, double from, double to, BenchResult *result)
{
    std::string output = temp_file("mp4");
    char from_text[32], to_text[32];
    snprintf(from_text, sizeof from_text, "%g", from);
    snprintf(to_text, sizeof to_text, "%g", to);
    double cpu_before = bench_children_cpu_us(), wall_before = bench_wall_us();
    int status = bench_run_quietly({bench_capture_binary(), "--data", data_dir, "--from", from_text, "--to", to_text,
                                    "--output", output}, data_dir);
    (*result)["wall_us"] = bench_wall_us() - wall_before;
    (*result)["cpu_us"] = bench_children_cpu_us() - cpu_before;   // the capture and its ffmpeg runs
    (*result)["frames"] = (to - from) * CAPTURE_DEFAULT_FPS;
    unlink(output.c_str());
    if (status != 0)
        fprintf(stderr, "kivurel_bench: the capture tool failed (status %d)\n", status);
    return status == 0;
}

int bench_scene_count(void)
{
    return SCENE_WINDOW_COUNT;
}

// "tunnel, mascots" for a scene that runs in two windows.
const char *bench_scene_name(int index)
{
    // Kept for the life of the program, since callers hold the bare pointer; each name is built on
    // first use. `index` is not checked and must be below bench_scene_count().
    static std::string names[SCENE_WINDOW_COUNT];
    const SceneWindow &w = SCENE_WINDOWS[index];
    if (names[index].empty())
        names[index] = *w.stretch ? std::string(w.name) + ", " + w.stretch : w.name;
    return names[index].c_str();
}

int bench_scene_of_time(float demo_time)
{
    return scene_window_index(demo_time);
}
