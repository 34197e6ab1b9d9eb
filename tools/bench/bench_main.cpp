// kivurel_bench: how fast the demo starts and runs on this machine, against
// a bare clear-and-flip frame measured in the same runs.
#include "bench.h"
#include "driver/picture_queue.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

static const char *USAGE =
    "Usage: kivurel_bench [--runs N] [--capture-seconds S] [--startup-only] [--data DIR]\n"
    "       kivurel_bench --listen [--listen-seconds S] [--listen-idle] [--data DIR]\n"
    "Measures start-up (against decoding every picture on one core), the frame time\n"
    "of every scene against a bare clear-and-flip frame, the software gamma, the\n"
    "sound layer's CPU share and the capture speed, also against libx264 alone\n"
    "encoding the same frames.\n"
    "Each measurement runs N times (default 3) in fresh processes; the table shows\n"
    "medians. Frame times are CPU time of the drawing thread. --capture-seconds 0\n"
    "skips the capture (default: 20 seconds of timeline at 1280x800).\n"
    "--startup-only measures start-up and its floor and nothing else.\n"
    "--listen plays the demo (S seconds, default 45) and paplay side by side through\n"
    "a PulseAudio server of its own while every core is busy and the disk is written,\n"
    "and reports the dropouts each had and the beat flash against the beat heard;\n"
    "--listen-idle leaves the machine idle (run it under a desktop's display with\n"
    "SDL_VIDEODRIVER=x11 to hear it as a viewer does).\n";

struct BenchOptions {
    int runs;
    double capture_seconds;
    bool startup_only;
    bool listen;
    bool listen_idle;
    double listen_seconds;
    std::string data_dir;
};

// Every run's value of each name, so medians and worsts can be taken.
typedef std::map<std::string, std::vector<double>> BenchRuns;

static double median_of(BenchRuns &runs, const std::string &name)
{
    return bench_median(runs[name]);
}

static double worst_of(BenchRuns &runs, const std::string &name)
{
    return bench_quantile(&runs[name], 1.0);
}

static bool collect_run(const char *mode, const BenchOptions &options, int run, BenchRuns *runs)
{
    BenchResult result;
    double started;
    if (!bench_run_child(mode, options.data_dir, &result, &started))
        return false;
    if (result.count("first_flip_us"))
        result["startup_us"] = result["first_flip_us"] - started;
    for (const auto &entry : result)
        (*runs)[entry.first].push_back(entry.second);
    fprintf(stderr, "kivurel_bench: %s run %d of %d done\n", mode, run + 1, options.runs);
    return true;
}

static bool collect(const char *mode, const BenchOptions &options, BenchRuns *runs)
{
    for (int run = 0; run < options.runs; run++)
        if (!collect_run(mode, options, run, runs))
            return false;
    return true;
}

// Start-up and its floor in turn, run after run, so that both see the
// same machine.
static bool collect_startup(const BenchOptions &options, BenchRuns *startup, BenchRuns *decode,
                            BenchRuns *decode_huge)
{
    for (int run = 0; run < options.runs; run++)
        if (!collect_run("startup", options, run, startup) || !collect_run("decode", options, run, decode) ||
            !collect_run("decode-huge", options, run, decode_huge))
            return false;
    return true;
}

static const char *verdict(bool met)
{
    return met ? "ok" : "MISSED";
}

// Start-up against its floor: decoding every picture on one core, as
// start-up did before it decoded on every core; and against the same on
// the huge-page heap start-up now prepares, what is left for the cores.
static void print_startup(BenchRuns &runs, BenchRuns &decode, BenchRuns &decode_huge)
{
    double median = median_of(runs, "startup_us") / 1e6;
    double floor = median_of(decode, "decode_us") / 1e6;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    printf("Start-up, process start to first flip: %.3f s wall (worst %.3f s), %.3f s CPU   goal < 0.3 s: %s\n",
           median, worst_of(runs, "startup_us") / 1e6, median_of(runs, "startup_cpu_us") / 1e6,
           verdict(median < 0.3));
    printf("  decoding every picture on one core: %.3f s wall, %.3f s CPU; start-up is %.2f of it, cores: %d"
           "   goal <= 0.6: %s\n",
           floor, median_of(decode, "decode_cpu_us") / 1e6, median / floor, picture_queue_cores(),
           verdict(median <= 0.6 * floor));
    double huge = median_of(decode_huge, "decode_us") / 1e6;
    printf("  the same on start-up's huge-page heap: %.3f s wall; start-up is %.2f of it\n", huge, median / huge);
    printf("  load average %.2f %.2f %.2f\n\n", load[0], load[1], load[2]);
}

static void print_scenes(BenchRuns &runs)
{
    double bare = median_of(runs, "bare_median");
    printf("Bare clear-and-flip frame: %.0f us median, %.0f us p99 (software gamma in use: %s)\n\n", bare,
           median_of(runs, "bare_p99"), median_of(runs, "software_gamma") > 0.5 ? "yes" : "no");
    printf("%-16s %6s %9s %9s %9s %9s %8s %8s  %s\n", "scene window", "frames", "first", "median", "p99",
           "worst", "med/bare", "p99/bare", "goal 3x / 5x");
    for (int i = 0; i < bench_scene_count(); i++) {
        std::string key = "scene" + std::to_string(i);
        double median = median_of(runs, key + "_median"), p99 = median_of(runs, key + "_p99");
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
    struct { const char *key, *scene_key, *name; } floors[] = {
        {"floor_starfield", "scene3", "starfield: backdrop + 300 alpha glows"},
        {"floor_wave", "scene2", "wave windows: backdrop + canvas + 7 keyed alpha windows"},
    };
    printf("Floors set by the prescribed blits (bare SDL calls, flip with the dim gamma):\n");
    for (auto floor : floors) {
        double cost = median_of(runs, std::string(floor.key) + "_median");
        double scene = median_of(runs, std::string(floor.scene_key) + "_median");
        printf("  %-56s %6.0f us = %5.2fx bare; scene median is %.2fx its floor\n", floor.name, cost,
               cost / bare, scene / cost);
    }
    printf("\n");
}

static void print_gamma(BenchRuns &runs)
{
    double bare = median_of(runs, "bare_median");
    double gamma = median_of(runs, "gamma_median");
    printf("Software gamma pass, 640x400: %.0f us = %.2f of the bare frame   goal < 0.25: %s\n", gamma,
           gamma / bare, verdict(gamma < 0.25 * bare));
    printf("  at a new gamma every frame (tables rebuilt, the fades): %.0f us = %.2f of the bare frame\n\n",
           median_of(runs, "gamma_new_value_median"), median_of(runs, "gamma_new_value_median") / bare);
}

static void print_sound(BenchRuns &runs)
{
    std::vector<double> shares;
    for (size_t i = 0; i < runs["sound_cpu_us"].size(); i++)
        shares.push_back(runs["sound_cpu_us"][i] / (runs["sound_seconds"][i] * 1e6));
    double share = bench_median(shares);
    printf("Sound layer, whole track (%.1f s): %.2f%% of one core   goal < 3%%: %s\n\n",
           median_of(runs, "sound_seconds"), share * 100.0, verdict(share < 0.03));
}

static void print_capture(BenchRuns &runs, double seconds)
{
    double wall = median_of(runs, "wall_us") / 1e6, cpu = median_of(runs, "cpu_us") / 1e6;
    int cores = picture_queue_cores();
    printf("Capture at 1280x800, 60 fps, 0 to %.0f s: %.1f frames/s = %.2fx real time (wall, machine as loaded);\n"
           "  %.2f CPU seconds per second of timeline (capture + ffmpeg): at most %.2fx real time on %d free cores   "
           "goal > 1x: %s\n",
           seconds, seconds * 60.0 / wall, seconds / wall, cpu / seconds, seconds * cores / cpu, cores,
           verdict(seconds / wall > 1.0 || seconds * cores / cpu > 1.0));
    double ratio = median_of(runs, "capture_per_encoder_wall");
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    printf("  against libx264 alone on the same frames, same settings: %.2f s wall, %.2f s CPU; capture is %.2fx\n"
           "  its wall time, %.2fx its CPU time (load average %.2f)   goal <= 1.2x: %s\n",
           median_of(runs, "encoder_wall_us") / 1e6, median_of(runs, "encoder_cpu_us") / 1e6, ratio,
           median_of(runs, "capture_per_encoder_cpu"), load[0], verdict(ratio <= 1.2));
}

static bool parse(int argc, char **argv, BenchOptions *options)
{
    options->runs = 3;
    options->capture_seconds = 20.0;
    options->startup_only = false;
    options->listen = false;
    options->listen_idle = false;
    options->listen_seconds = 45.0;
    options->data_dir = KIVUREL_DEFAULT_DATA_DIR;
    for (int i = 1; i < argc; i++) {
        bool has_value = i + 1 < argc;
        if (!strcmp(argv[i], "--runs") && has_value)
            options->runs = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--capture-seconds") && has_value)
            options->capture_seconds = atof(argv[++i]);
        else if (!strcmp(argv[i], "--startup-only"))
            options->startup_only = true;
        else if (!strcmp(argv[i], "--listen"))
            options->listen = true;
        else if (!strcmp(argv[i], "--listen-idle"))
            options->listen_idle = true;
        else if (!strcmp(argv[i], "--listen-seconds") && has_value)
            options->listen_seconds = atof(argv[++i]);
        else if (!strcmp(argv[i], "--data") && has_value)
            options->data_dir = argv[++i];
        else
            return false;
    }
    return options->runs >= 1 && options->capture_seconds >= 0.0 && options->capture_seconds <= 192.0 &&
           options->listen_seconds > 0.0 && options->listen_seconds <= 192.0;
}

static int run_child(const char *mode, const char *result_path)
{
    if (!strcmp(mode, "startup"))
        return bench_child_startup(result_path);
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
    if (argc == 4 && !strcmp(argv[1], "--child"))
        return run_child(argv[2], argv[3]);
    BenchOptions options;
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs(USAGE, stdout);
        return 0;
    }
    if (!parse(argc, argv, &options)) {
        fputs(USAGE, stderr);
        return 2;
    }
    char *data = realpath(options.data_dir.c_str(), nullptr);
    if (!data) {
        fprintf(stderr, "kivurel_bench: no data directory at %s\n", options.data_dir.c_str());
        return 1;
    }
    options.data_dir = data;
    free(data);
    if (options.listen)
        return bench_listen(options.data_dir, options.listen_seconds,
                            options.listen_idle ? 0 : 2 * picture_queue_cores());
    BenchRuns startup, decode, decode_huge, frames, sound, capture;
    if (!collect_startup(options, &startup, &decode, &decode_huge))
        return 1;
    if (options.startup_only) {
        printf("\nKivurel benchmark: medians of %d runs each\n\n", options.runs);
        print_startup(startup, decode, decode_huge);
        return 0;
    }
    if (!collect("frames", options, &frames) || !collect("sound", options, &sound))
        return 1;
    std::string raw_frames;
    if (options.capture_seconds > 0 && !bench_encoder_frames(options.data_dir, options.capture_seconds, &raw_frames))
        return 1;
    for (int run = 0; options.capture_seconds > 0 && run < options.runs; run++) {
        BenchResult result;
        bool ran = bench_run_capture(options.data_dir, 0.0, options.capture_seconds, &result) &&
                   bench_run_encoder(raw_frames, options.capture_seconds, &result);
        if (!ran) {
            unlink(raw_frames.c_str());
            return 1;
        }
        for (const auto &entry : result)
            capture[entry.first].push_back(entry.second);
        fprintf(stderr, "kivurel_bench: capture run %d of %d done\n", run + 1, options.runs);
    }
    unlink(raw_frames.c_str());
    printf("\nKivurel benchmark: medians of %d runs each\n\n", options.runs);
    print_startup(startup, decode, decode_huge);
    print_scenes(frames);
    print_floors(frames);
    print_gamma(frames);
    print_sound(sound);
    if (options.capture_seconds > 0)
        print_capture(capture, options.capture_seconds);
    return 0;
}
