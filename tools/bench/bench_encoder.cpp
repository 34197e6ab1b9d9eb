// The capture against its floor: libx264 alone, in ffmpeg, encoding the
// frames the capture encodes, with the same settings, read from a file of
// them written beforehand. Both run alternately in the same benchmark, so
// their ratio reads the same on a busy machine.
#include "bench.h"
#include "common/capture_defaults.h"
#include "common/capture_x264.h"

#include <cstdio>
#include <unistd.h>

static std::string number_text(double number)
{
    char text[32];
    snprintf(text, sizeof text, "%g", number);
    return text;
}

// The raw frames' size: the capture writes them at its default.
static std::string video_size(void)
{
    return std::to_string(CAPTURE_DEFAULT_WIDTH) + "x" + std::to_string(CAPTURE_DEFAULT_HEIGHT);
}

bool bench_encoder_frames(const std::string &data_dir, double seconds, std::string *path)
{
    *path = "/tmp/kivurel_bench." + std::to_string(getpid()) + ".yuv";
    int status = bench_run_quietly({bench_capture_binary(), "--data", data_dir, "--from", "0", "--to",
                                    number_text(seconds), "--raw-video", *path}, data_dir);
    if (status != 0)
        fprintf(stderr, "kivurel_bench: the capture tool failed to write the raw frames (status %d)\n", status);
    return status == 0;
}

bool bench_run_encoder(const std::string &frames_path, double seconds, BenchResult *result)
{
    std::string output = frames_path + ".mp4";
    double cpu_before = bench_children_cpu_us(), wall_before = bench_wall_us();
    int status = bench_run_quietly({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "rawvideo",
                                    "-pix_fmt", "yuv420p", "-s", video_size(), "-framerate",
                                    number_text(CAPTURE_DEFAULT_FPS), "-t", number_text(seconds), "-i", frames_path,
                                    "-an", CAPTURE_X264_ARGS, "-f", "mp4", "-y", output}, "/tmp");
    double wall = bench_wall_us() - wall_before, cpu = bench_children_cpu_us() - cpu_before;
    unlink(output.c_str());
    if (status != 0) {
        fprintf(stderr, "kivurel_bench: ffmpeg failed to encode the raw frames (status %d)\n", status);
        return false;
    }
    (*result)["encoder_wall_us"] = wall;
    (*result)["encoder_cpu_us"] = cpu;
    (*result)["capture_per_encoder_wall"] = (*result)["wall_us"] / wall;
    (*result)["capture_per_encoder_cpu"] = (*result)["cpu_us"] / cpu;
    return true;
}
