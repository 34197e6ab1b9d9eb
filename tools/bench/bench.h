// The benchmark: each measurement runs in a fresh process of its own (the
// demo's state lives for a whole run and is never reset), several times;
// the parent takes the medians and prints the table.
#pragma once
#include <map>
#include <string>
#include <vector>

// Times in microseconds of one thread's CPU time, so that other work on the
// machine does not count.
double bench_thread_us(void);
double bench_wall_us(void);

// CPU time of the waited-for child processes so far, in microseconds.
double bench_children_cpu_us(void);

// Runs args (the program found in PATH) in workdir with the demo's headless
// drivers, output to /dev/null; returns the exit status (-1 when it could
// not start).
int bench_run_quietly(const std::vector<std::string> &args, const std::string &workdir);

// What a child measured: named values, one "name value" line each.
typedef std::map<std::string, double> BenchResult;
void bench_result_write(const BenchResult &result, const char *path);

// Child modes (run with --child MODE RESULT_FILE in the data directory).
int bench_child_startup(const char *result_path, bool huge_pages);
int bench_child_decode(const char *result_path, bool huge_pages);
int bench_child_frames(const char *result_path);
int bench_child_sound(const char *result_path);

// Runs this program as a child in `mode` and reads its result. Returns
// false after saying why. `started_us` receives the wall time (monotonic
// clock) just before the child was started.
bool bench_run_child(const char *mode, const std::string &data_dir, BenchResult *result, double *started_us);

// The capture tool beside this program in the build tree.
std::string bench_capture_binary(void);

// Runs the capture tool over a stretch of the timeline at its defaults; gives
// the frames written, its wall time and the CPU time of it and its ffmpeg.
bool bench_run_capture(const std::string &data_dir, double from, double to, BenchResult *result);

// The capture against libx264 alone on the same frames with the same
// settings. bench_encoder_frames has the capture write the frames of its
// first `seconds` uncompressed to a temporary file; bench_run_encoder
// encodes them, adding its wall and CPU time to a result of
// bench_run_capture over the same stretch, and their ratios.
bool bench_encoder_frames(const std::string &data_dir, double seconds, std::string *path);
bool bench_run_encoder(const std::string &frames_path, double seconds, BenchResult *result);

// The listening run: the demo and paplay through a PulseAudio server of our
// own for `seconds`, beside `busy_loops` spinning processes and a disk
// writer (none of either for 0); prints the dropouts of both and the flash
// against the heard beat. Returns the exit status.
int bench_listen(const std::string &data_dir, double seconds, int busy_loops);

// The scene windows as the benchmark reports them.
int bench_scene_count(void);
const char *bench_scene_name(int index);
int bench_scene_of_time(float demo_time);   // -1 outside every window
