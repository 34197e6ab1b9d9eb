// kivurel_bench: how fast the demo starts and runs on this machine, against
// a bare clear-and-flip frame measured in the same runs.
#include "bench.h"
#include "driver/picture_queue.h"
#include "common/capture_defaults.h"
#include "common/quantile.h"
#include "common/tool_options.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Collects every measurement first and prints the whole table last. The program plays two parts:
// called with --child it performs one measurement and writes a result file, otherwise it is the
// parent that reads the options and launches itself again for each run. Each run's named values
// are appended to a BenchRuns map, and the print functions take medians and worsts from there by
// name, so the names written by the children and those looked up here must agree. Progress and
// errors go to standard error, the table to standard output. The listening run replaces all of
// this.
static const char *USAGE =
    "Usage: kivurel_bench [OPTION]...\n"
    "Measures start-up (against decoding every picture on one core, and without\n"
    "its huge-page heap), the frame time of every scene against a bare\n"
    "clear-and-flip frame, the software gamma, the sound layer's CPU share and the\n"
    "capture speed, also against libx264 alone encoding the same frames. Each\n"
    "measurement runs in fresh processes; the table shows medians. Frame times are\n"
    "CPU time of the drawing thread.\n"
    "\n"
    "      --runs N             runs of each measurement (default 3)\n"
    "      --capture-seconds S  seconds of timeline to capture at %dx%d\n"
    "                           (default 20; 0 skips the capture)\n"
    "      --startup-only       measure start-up and its floors and nothing else\n"
    "      --listen             instead of all that, play the demo and paplay side by\n"
    "                           side through a PulseAudio server of its own while every\n"
    "                           core is busy and the disk is written, and report the\n"
    "                           dropouts each had and the beat flash against the beat\n"
    "                           heard\n"
    "      --listen-seconds S   how long --listen plays (default 45, at most 192)\n"
    "      --listen-idle        --listen on an idle machine (run it under a desktop's\n"
    "                           display with SDL_VIDEODRIVER=x11 to hear it as a viewer\n"
    "                           does)\n"
    "      --data DIR           the demo's data directory (default: the build's)\n"
    "  -h, --help               show this help and exit\n";

// parse() gives every field its default before it looks at the arguments.
struct BenchOptions {
    int runs;
    // At 0 neither the capture nor the encoder beside it runs, and their part of the table is left
    // out.
    double capture_seconds;
    bool startup_only;
    bool listen;
    bool listen_idle;
    double listen_seconds;
    // main() replaces this with an absolute path before any child is started.
    std::string data_dir;
};

// Every run's value of each name, so medians and worsts can be taken.
typedef std::map<std::string, std::vector<double>> BenchRuns;

// The map is not const because [] adds an empty list for a name no run has reported. A misspelt
// name therefore raises no error here.
static double median_of(BenchRuns &runs, const std::string &name)
{
    return tool_quantile(runs[name], 0.5);
}

// The largest value of all runs, which is the worst one only for values where more is worse, such
// as times.
static double worst_of(BenchRuns &runs, const std::string &name)
{
    return tool_quantile(runs[name], 1.0);
}

static bool collect_run(const char *mode, const BenchOptions &options, int run, BenchRuns *runs)
{
    BenchResult result;
    double started;
    // On failure `started` and `result` are not used, and nothing of this run enters `runs`.
    if (!bench_run_child(mode, options.data_dir, &result, &started))
        return false;
    // Only the start-up modes report this value. It is a reading of the monotonic clock, not a
    // duration: started at 5,000,000 us and flipped at 5,250,000 us makes 250,000 us, or 0.25 s.
    // Process creation is thereby included.
    if (result.count("first_flip_us"))
        result["startup_us"] = result["first_flip_us"] - started;
    // All values of a run are appended together, so equal positions in two lists of the same child
    // mode belong to the same run; print_sound relies on this.
    for (const auto &entry : result)
        (*runs)[entry.first].push_back(entry.second);
    fprintf(stderr, "kivurel_bench: %s run %d of %d done\n", mode, run + 1, options.runs);
    return true;
}

// One failed run ends the collection, so a median is never taken over fewer runs than the table
// announces.
static bool collect(const char *mode, const BenchOptions &options, BenchRuns *runs)
{
    for (int run = 0; run < options.runs; run++)
        if (!collect_run(mode, options, run, runs))
            return false;
    return true;
}

// Start-up and its floor in turn, run after run, so that both see the
// same machine.
static bool collect_startup(const BenchOptions &options, BenchRuns *startup, BenchRuns *startup_plain,
                            BenchRuns *decode, BenchRuns *decode_huge)
{
    // The || chain stops at the first mode that fails, and the order within a round is the same
    // each time.
    for (int run = 0; run < options.runs; run++)
        if (!collect_run("startup", options, run, startup) ||
            !collect_run("startup-plain", options, run, startup_plain) ||
            !collect_run("decode", options, run, decode) || !collect_run("decode-huge", options, run, decode_huge))
            return false;
    return true;
}

// Verdicts are for the reader only; a missed goal does not change the exit status.
static const char *verdict(bool met)
{
    return met ? "ok" : "MISSED";
}

// Start-up against its floor: decoding every picture on one core, as
// start-up did before it decoded on every core; and against the same on
// the huge-page heap start-up now prepares, what is left for the cores.
// Then start-up without that heap, the gain the heap has to show.
static void print_startup(BenchRuns &runs, BenchRuns &plain, BenchRuns &decode, BenchRuns &decode_huge)
{
    double median = median_of(runs, "startup_us") / 1e6;
    double floor = median_of(decode, "decode_us") / 1e6;
    // The averages are read while printing, after the measurements, and the zeros are what is
    // shown if the system gives none.
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    printf("Start-up, process start to first flip: %.3f s wall (worst %.3f s), %.3f s CPU   goal < 0.3 s: %s\n",
           median, worst_of(runs, "startup_us") / 1e6, median_of(runs, "startup_cpu_us") / 1e6,
           verdict(median < 0.3));
    // With 1.00 s for the floor, a start-up of 0.25 s is 0.25 of it and meets the goal, which
    // allows up to 0.60 s.
    printf("  decoding every picture on one core: %.3f s wall, %.3f s CPU; start-up is %.2f of it, cores: %d"
           "   goal <= 0.6: %s\n",
           floor, median_of(decode, "decode_cpu_us") / 1e6, median / floor, picture_queue_cores(),
           verdict(median <= 0.6 * floor));
    double huge = median_of(decode_huge, "decode_us") / 1e6;
    printf("  the same on start-up's huge-page heap: %.3f s wall; start-up is %.2f of it\n", huge, median / huge);
    // Medians of 0.24 s with the heap and 0.30 s without it print as a saving of 20%. The figure
    // turns negative when the heap makes start-up slower.
    double without = median_of(plain, "startup_us") / 1e6;
    printf("  start-up without the huge-page heap: %.3f s wall (worst %.3f s), %.3f s CPU; the heap saves %.0f%%\n",
           without, worst_of(plain, "startup_us") / 1e6, median_of(plain, "startup_cpu_us") / 1e6,
           100.0 * (1.0 - median / without));
    printf("  load average %.2f %.2f %.2f\n\n", load[0], load[1], load[2]);
}

static void print_scenes(BenchRuns &runs)
{
    // Every ratio in the table divides by this one number, so a disturbed bare measurement shifts
    // all scenes together.
    double bare = median_of(runs, "bare_median");
    printf("Bare clear-and-flip frame: %.0f us median, %.0f us p99 (software gamma in use: %s)\n\n", bare,
           median_of(runs, "bare_p99"), median_of(runs, "software_gamma") > 0.5 ? "yes" : "no");
    // The widths here match those of the rows below, where "us" and "x" take up the last places of
    // a column; change both together.
    printf("%-16s %6s %9s %9s %9s %9s %8s %8s  %s\n", "scene window", "frames", "first", "median", "p99",
           "worst", "med/bare", "p99/bare", "goal 3x / 5x");
    for (int i = 0; i < bench_scene_count(); i++) {
        std::string key = "scene" + std::to_string(i);
        // Each run has already reduced its frames to a median and a p99; these are the medians of
        // those figures over the runs. The worst column instead keeps the slowest single frame of
        // any run.
        double median = median_of(runs, key + "_median"), p99 = median_of(runs, key + "_p99");
        // Both limits have to hold: with a bare frame of 50 us, the median may reach 150 us and
        // the p99 250 us.
        printf("%-16s %6.0f %7.0fus %7.0fus %7.0fus %7.0fus %7.2fx %7.2fx  %s\n", bench_scene_name(i),
               median_of(runs, key + "_frames"), median_of(runs, key + "_first"), median, p99,
               worst_of(runs, key + "_max"), median / bare,
               p99 / bare, verdict(median <= 3 * bare && p99 <= 5 * bare));
    }
    printf("\n");
}

static void print_floors(BenchRuns &runs)
{
    double bare = median_of(runs, "bare_median");
    // The scene keys are positions in the scene window table, as time_timeline numbers them.
    // Reordering that table would pair a floor with another scene.
    struct { const char *key, *scene_key, *name; } floors[] = {
        {"floor_starfield", "scene3", "starfield: backdrop + 300 alpha glows"},
        {"floor_wave", "scene2", "wave windows: backdrop + canvas + 7 keyed alpha windows"},
    };
    printf("Floors set by the prescribed blits (bare SDL calls, flip with the dim gamma):\n");
    for (auto floor : floors) {
        double cost = median_of(runs, std::string(floor.key) + "_median");
        double scene = median_of(runs, std::string(floor.scene_key) + "_median");
        // A floor of 200 us under a scene median of 260 us prints 1.30x: the scene spends 30% more
        // than its blits alone.
        printf("  %-56s %6.0f us = %5.2fx bare; scene median is %.2fx its floor\n", floor.name, cost,
               cost / bare, scene / cost);
    }
    printf("\n");
}

// The pass every frame goes through by default, in milliseconds beside
// the bare frame it adds to.
static void print_gamma(BenchRuns &runs)
{
    double bare = median_of(runs, "bare_median");
    double gamma = median_of(runs, "gamma_median");
    double changing = median_of(runs, "gamma_new_value_median");
    // The flag was stored as 0 or 1 among the measured values, hence the comparison with a half.
    bool vectors = median_of(runs, "gamma_vectors") > 0.5;
    // The times are kept in microseconds, so the printed limit of 0.15 ms is tested as 150.
    printf("Software gamma pass, 640x400, per frame: %.3f ms beside the bare frame's %.3f ms (%.2f of it)"
           "   goal <= 0.15 ms: %s\n",
           gamma / 1000.0, bare / 1000.0, gamma / bare, verdict(gamma <= 150.0));
    printf("  %s; at a new gamma every frame (the fades): %.3f ms = %.2f of the bare frame\n",
           vectors ? "32 pixels at a time (AVX-512BW)" : "one table lookup a pixel (this CPU has no AVX-512BW)",
           changing / 1000.0, changing / bare);
    // Without the vector pass the main figure is the table lookup already, so a second line would
    // only repeat it.
    if (vectors)
        printf("  one table lookup a pixel, as on CPUs without AVX-512BW: %.3f ms\n",
               median_of(runs, "gamma_table_median") / 1000.0);
    printf("\n");
}

static void print_sound(BenchRuns &runs)
{
    // The share is worked out run by run and the median taken of the shares, so each CPU time is
    // divided by the playing time of its own run. 2,000,000 us for 200 s of music is 0.01, printed
    // as 1.00%.
    std::vector<double> shares;
    for (size_t i = 0; i < runs["sound_cpu_us"].size(); i++)
        shares.push_back(runs["sound_cpu_us"][i] / (runs["sound_seconds"][i] * 1e6));
    double share = tool_quantile(shares, 0.5);
    printf("Sound layer, whole track (%.1f s): %.2f%% of one core   goal < 3%%: %s\n\n",
           median_of(runs, "sound_seconds"), share * 100.0, verdict(share < 0.03));
}

// `seconds` must be above 0 because the CPU figure is divided by it; main() calls this only then.
static void print_capture(BenchRuns &runs, double seconds)
{
    double wall = median_of(runs, "wall_us") / 1e6, cpu = median_of(runs, "cpu_us") / 1e6;
    int cores = picture_queue_cores();
    // Either of two figures meets the goal: the speed seen on the wall clock, or the speed the CPU
    // time would allow if the work spread evenly over all cores. For 20 s of timeline, 25 s of
    // wall time is only 0.80x, but 60 CPU seconds on 8 cores allow 20 * 8 / 60 = 2.67x, so the
    // verdict is ok.
    printf("Capture at %dx%d, %g fps, 0 to %.0f s: %.1f frames/s = %.2fx real time (wall, machine as loaded);\n"
           "  %.2f CPU seconds per second of timeline (capture + ffmpeg): at most %.2fx real time on %d free cores   "
           "goal > 1x: %s\n",
           CAPTURE_DEFAULT_WIDTH, CAPTURE_DEFAULT_HEIGHT, CAPTURE_DEFAULT_FPS, seconds,
           seconds * CAPTURE_DEFAULT_FPS / wall, seconds / wall, cpu / seconds, seconds * cores / cpu, cores,
           verdict(seconds / wall > 1.0 || seconds * cores / cpu > 1.0));
    // This is the median of the ratios of single runs, each made of a capture and the encoding
    // right after it. It need not equal the quotient of the two medians printed elsewhere.
    double ratio = median_of(runs, "capture_per_encoder_wall");
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    printf("  against libx264 alone on the same frames, same settings: %.2f s wall, %.2f s CPU; capture is %.2fx\n"
           "  its wall time, %.2fx its CPU time (load average %.2f)   goal <= 1.2x: %s\n",
           median_of(runs, "encoder_wall_us") / 1e6, median_of(runs, "encoder_cpu_us") / 1e6, ratio,
           median_of(runs, "capture_per_encoder_cpu"), load[0], verdict(ratio <= 1.2));
}

static int usage_error(const char *format, const char *detail)
{
    return tool_usage_error("kivurel_bench", format, detail);
}

// Values from 256 up cannot collide with the character codes that short options such as 'h'
// return.
enum { OPT_RUNS = 256, OPT_CAPTURE_SECONDS, OPT_STARTUP_ONLY, OPT_LISTEN, OPT_LISTEN_SECONDS, OPT_LISTEN_IDLE, OPT_DATA };

// The row of nulls ends the table. An option added here also needs a case in apply_option and a
// line in USAGE.
static const struct option LONG_OPTIONS[] = {
    {"runs", required_argument, nullptr, OPT_RUNS},
    {"capture-seconds", required_argument, nullptr, OPT_CAPTURE_SECONDS},
    {"startup-only", no_argument, nullptr, OPT_STARTUP_ONLY},
    {"listen", no_argument, nullptr, OPT_LISTEN},
    {"listen-seconds", required_argument, nullptr, OPT_LISTEN_SECONDS},
    {"listen-idle", no_argument, nullptr, OPT_LISTEN_IDLE},
    {"data", required_argument, nullptr, OPT_DATA},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// One option's value into `options`. Returns -1, or the exit status.
static int apply_option(int option, const char *value, BenchOptions *options)
{
    double number;
    switch (option) {
    // USAGE is itself the format string, and its two %d take the capture size, in this order. A
    // literal percent sign in the text would have to be doubled.
    case 'h': printf(USAGE, CAPTURE_DEFAULT_WIDTH, CAPTURE_DEFAULT_HEIGHT); return 0;
    case OPT_RUNS:
        // The number is parsed as a double, so the comparison with its integer part is what turns
        // away 2.5. The range is tested first, which keeps the conversion to int within bounds.
        if (!tool_parse_number(value, 1, 1000, &number) || number != (int)number)
            return usage_error("--runs needs a whole number from 1 to 1000, not '%s'", value);
        options->runs = (int)number;
        return -1;
    case OPT_CAPTURE_SECONDS:
        if (!tool_parse_number(value, 0, 192, &options->capture_seconds))
            return usage_error("--capture-seconds needs seconds from 0 to 192, not '%s'", value);
        return -1;
    case OPT_STARTUP_ONLY: options->startup_only = true; return -1;
    case OPT_LISTEN: options->listen = true; return -1;
    case OPT_LISTEN_IDLE: options->listen_idle = true; return -1;
    case OPT_LISTEN_SECONDS:
        // Zero is turned away separately because the range given to the parser starts at 0; for
        // the capture seconds above, 0 is a valid choice.
        if (!tool_parse_number(value, 0, 192, &options->listen_seconds) || options->listen_seconds == 0)
            return usage_error("--listen-seconds needs seconds above 0, at most 192, not '%s'", value);
        return -1;
    case OPT_DATA: options->data_dir = value; return -1;
    // The message goes in as the detail of a plain "%s", since usage_error expects a format and
    // one argument.
    default: return usage_error("%s", "unknown option or missing value");
    }
}

// Returns -1 to go on, otherwise the exit status (0 after --help, 2 after a
// usage error, whose message has been written).
static int parse(int argc, char **argv, BenchOptions *options)
{
    options->runs = 3;
    options->capture_seconds = 20.0;
    options->startup_only = false;
    options->listen = false;
    options->listen_idle = false;
    options->listen_seconds = 45.0;
    options->data_dir = KIVUREL_DEFAULT_DATA_DIR;
    int option;
    // Options are applied in the order given, so of a repeated one the last value stands.
    while ((option = tool_next_option("kivurel_bench", argc, argv, ":h", LONG_OPTIONS)) != -1) {
        if (option == TOOL_USAGE_ERROR)
            return 2;
        // `optarg` has a meaning only for the options declared with required_argument, and
        // apply_option reads its value for no others.
        int status = apply_option(option, optarg, options);
        if (status >= 0)
            return status;
    }
    return -1;
}

// Runs in the child, which the parent has started in the data directory. The return value becomes
// the exit status, and anything but 0 makes the parent discard the run.
static int run_child(const char *mode, const char *result_path)
{
    // Start-up normally prepares the huge-page heap, so the plain name has it on here, while for
    // decoding the plain name means the C library's heap.
    if (!strcmp(mode, "startup"))
        return bench_child_startup(result_path, true);
    if (!strcmp(mode, "startup-plain"))
        return bench_child_startup(result_path, false);
    if (!strcmp(mode, "decode"))
        return bench_child_decode(result_path, false);
    if (!strcmp(mode, "decode-huge"))
        return bench_child_decode(result_path, true);
    if (!strcmp(mode, "frames"))
        return bench_child_frames(result_path);
    if (!strcmp(mode, "sound"))
        return bench_child_sound(result_path);
    return 2;
}

int main(int argc, char **argv)
{
    // Looked for before the options are parsed, since --child is not in the option table. The
    // count of four has to match the command line that bench_run_child builds.
    if (argc == 4 && !strcmp(argv[1], "--child"))
        return run_child(argv[2], argv[3]);
    BenchOptions options;
    int status = parse(argc, argv, &options);
    if (status >= 0)
        return status;
    // The children and the capture tool are started inside the data directory, where a relative
    // path would be resolved a second time and lead elsewhere. realpath also fails when the
    // directory does not exist.
    char *data = realpath(options.data_dir.c_str(), nullptr);
    if (!data) {
        fprintf(stderr, "kivurel_bench: no data directory at %s\n", options.data_dir.c_str());
        return 1;
    }
    // The string takes a copy, so the buffer allocated by realpath can be freed right after.
    options.data_dir = data;
    free(data);
    // Two spinning processes for each core, so 16 on 8 cores, make the demo compete for its time;
    // 0 also leaves out the disk writer.
    if (options.listen)
        return bench_listen(options.data_dir, options.listen_seconds,
                            options.listen_idle ? 0 : 2 * picture_queue_cores());
    BenchRuns startup, startup_plain, decode, decode_huge, frames, sound, capture;
    // Start-up comes first because --startup-only needs these four and nothing more.
    if (!collect_startup(options, &startup, &startup_plain, &decode, &decode_huge))
        return 1;
    if (options.startup_only) {
        printf("\nKivurel benchmark: medians of %d runs each\n\n", options.runs);
        print_startup(startup, startup_plain, decode, decode_huge);
        return 0;
    }
    if (!collect("frames", options, &frames) || !collect("sound", options, &sound))
        return 1;
    std::string raw_frames;
    // The uncompressed frames are written once, ahead of the loop, and then encoded in every run,
    // so writing them is not part of any measured time.
    if (options.capture_seconds > 0 && !bench_encoder_frames(options.data_dir, options.capture_seconds, &raw_frames))
        return 1;
    for (int run = 0; options.capture_seconds > 0 && run < options.runs; run++) {
        // A fresh map for each run; both calls below add to it.
        BenchResult result;
        // The order matters: bench_run_encoder divides the capture's times, which have to be in
        // `result` already. After a failed capture the encoder is not started.
        bool ran = bench_run_capture(options.data_dir, 0.0, options.capture_seconds, &result) &&
                   bench_run_encoder(raw_frames, options.capture_seconds, &result);
        if (!ran) {
            // The raw frames are large, so they are removed on this way out as well.
            unlink(raw_frames.c_str());
            return 1;
        }
        for (const auto &entry : result)
            capture[entry.first].push_back(entry.second);
        fprintf(stderr, "kivurel_bench: capture run %d of %d done\n", run + 1, options.runs);
    }
    // Every run reads the same file, so it can go only after the last one.
    unlink(raw_frames.c_str());
    // Nothing is written to standard output before this point on this path, so a failed
    // measurement leaves no partial table.
    printf("\nKivurel benchmark: medians of %d runs each\n\n", options.runs);
    print_startup(startup, startup_plain, decode, decode_huge);
    print_scenes(frames);
    print_floors(frames);
    print_gamma(frames);
    print_sound(sound);
    if (options.capture_seconds > 0)
        print_capture(capture, options.capture_seconds);
    return 0;
}
