// kivurel_capture: runs the demo's own frame code on a virtual clock at a
// fixed frame rate, with the sound layer pulled offline, and writes what a
// viewer would see and hear: an MP4 video, PNG stills, a contact sheet, and
// for comparing builds, each frame's hashes and the raw sound.
#include "capture.h"
#include "common/offline.h"
#include "driver/demo.h"
#include "display/display.h"
#include "driver/main_loop.h"
#include "sound/sound_offline.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// A frame to keep as a picture: a still or a cell of the contact sheet.
struct Snapshot {
    int frame;
    double time;      // seconds, as asked
    int sheet_cell;   // -1 for a still
    bool done;
};

static int frame_at(double seconds, double fps)
{
    return (int)llround(seconds * fps);
}

static std::vector<Snapshot> plan_snapshots(const CaptureOptions &options)
{
    std::vector<Snapshot> snapshots;
    for (double time : options.stills)
        snapshots.push_back({frame_at(time, options.fps), time, -1, false});
    if (!options.contact_sheet.empty())
        for (int i = 0; i < capture_sheet_count(); i++)
            snapshots.push_back({frame_at(capture_sheet_time(i), options.fps), capture_sheet_time(i), i, false});
    return snapshots;
}

// About how many frames the demo has: its clock sums rounded steps, so the
// frame that ends it may come a little earlier or later.
static int demo_frames(double fps)
{
    return frame_at(DEMO_END_TIME / 100.0, fps) + 1;
}

// The video, the hashes and the raw sound take the stretch --from to --to.
static bool wants_stretch(const CaptureOptions &options)
{
    return !options.output.empty() || !options.hashes.empty() || !options.raw_sound.empty();
}

static bool in_stretch(const CaptureOptions &options, int k)
{
    return wants_stretch(options) && k >= frame_at(options.from, options.fps) &&
           (options.to < 0.0 || k < frame_at(options.to, options.fps));
}

// Frames the run needs: up to the end of the stretch and the last snapshot.
// The demo's own last frame ends the run in any case.
static int plan_frames(const CaptureOptions &options, const std::vector<Snapshot> &snapshots)
{
    int needed = 0;
    if (wants_stretch(options))
        needed = options.to < 0.0 ? INT_MAX : frame_at(options.to, options.fps);
    for (const Snapshot &snapshot : snapshots)
        needed = std::max(needed, snapshot.frame + 1);
    return needed;
}

static bool write_still(const CaptureOptions &options, Snapshot *snapshot)
{
    CaptureImage image;
    image.width = options.size_given ? options.width : screen->w;
    image.height = options.size_given ? options.height : screen->h;
    capture_scale(screen, &image);
    char name[64];
    snprintf(name, sizeof name, "/still-%06.2f.png", snapshot->time);
    snapshot->done = true;
    return capture_write_png(image, options.stills_dir + name);
}

static bool take_snapshots(const CaptureOptions &options, int frame, std::vector<Snapshot> *snapshots)
{
    for (Snapshot &snapshot : *snapshots) {
        if (snapshot.frame != frame || snapshot.done)
            continue;
        if (snapshot.sheet_cell >= 0) {
            capture_sheet_add(snapshot.sheet_cell, screen);
            snapshot.done = true;
        } else if (!write_still(options, &snapshot)) {
            return false;
        }
    }
    return true;
}

struct RunState {
    int frames;             // frames run
    int stretch_frames;     // frames of the stretch: in the video, the hashes and the raw sound
    long sound_frames;      // stereo frames of the stretch's sound
    int sound_rate;         // Hz
};

// One frame of the timeline: drawn, kept where asked, then the audio of
// its duration pulled (which the next frame's beat flash reads).
static bool capture_frame(const CaptureOptions &options, int k, std::vector<Snapshot> *snapshots,
                          RunState *run, bool *more)
{
    static std::vector<int16_t> audio;
    *more = offline_frame_run(k, options.fps);
    bool stretch = in_stretch(options, k);
    bool in_video = stretch && !options.output.empty();
    if (in_video && !video_add_frame(screen))
        return false;
    if (!take_snapshots(options, k, snapshots))
        return false;
    int samples = offline_frame_audio(k, options.fps, &audio);
    if (in_video && !video_add_audio(audio.data(), samples))
        return false;
    if (stretch && !record_add_frame(k / options.fps, screen, audio.data(), samples))
        return false;
    run->stretch_frames += stretch;
    run->sound_frames += stretch ? samples : 0;
    run->frames = k + 1;
    return true;
}

static bool run_timeline(const CaptureOptions &options, std::vector<Snapshot> *snapshots, RunState *run)
{
    int frames = plan_frames(options, *snapshots);
    progress_start(std::min(frames, demo_frames(options.fps)));
    bool more = true;
    for (int k = 0; k < frames && more; k++) {
        if (!capture_frame(options, k, snapshots, run, &more)) {
            progress_finish(false);
            return false;
        }
        progress_update(k + 1);
    }
    progress_finish(true);
    return true;
}

// Every snapshot and the video got frames; the sheet is written.
static bool finish_outputs(const CaptureOptions &options, std::vector<Snapshot> &snapshots, const RunState &run)
{
    for (const Snapshot &snapshot : snapshots) {
        if (!snapshot.done) {
            capture_error("no frame at %.2f s: the demo ended at %.2f s", snapshot.time,
                          (run.frames - 1) / options.fps);
            return false;
        }
    }
    if (!options.contact_sheet.empty() && !capture_sheet_write(options.contact_sheet))
        return false;
    if (!wants_stretch(options))
        return true;
    if (run.stretch_frames == 0) {
        capture_error("no frame between %.2f s and the end at %.2f s; nothing written", options.from,
                      (run.frames - 1) / options.fps);
        return false;
    }
    return (options.output.empty() || video_finish()) && record_finish();
}

// The frames are drawn into a surface of the screen's size and pixel
// format instead of the screen: SDL_Flip of anything but the screen does
// nothing, and showing the frames in the unseen window only cost time.
static void draw_off_screen(void)
{
    const SDL_PixelFormat *format = screen->format;
    SDL_Surface *frame = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, format->BitsPerPixel,
                                              format->Rmask, format->Gmask, format->Bmask, format->Amask);
    if (frame)
        screen = frame;
}

static bool start_demo(const CaptureOptions &options)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);   // ours remove the temporary files
    if (chdir(options.data_dir.c_str()) != 0) {
        capture_error("cannot use the data directory %s: %s", options.data_dir.c_str(), strerror(errno));
        return false;
    }
    if (access("kivurel.mp3", R_OK) != 0) {
        capture_error("no kivurel.mp3 in %s; build the data first (cmake --build <build> --target data) "
                      "or give --data DIR", options.data_dir.c_str());
        return false;
    }
    sound_use_offline_output(true);
    display_force_software_gamma = true;
    clock_virtual = true;
    clock_virtual_ticks = 0;
    if (demo_startup() != 0) {
        capture_error("the demo could not start in %s", options.data_dir.c_str());
        return false;
    }
    draw_off_screen();
    return true;
}

static void report(const CaptureOptions &options, const RunState &run, double seconds)
{
    if (!options.output.empty())
        fprintf(stderr, "kivurel_capture: wrote %s: %d frames at %dx%d, %g fps\n", options.output.c_str(),
                run.stretch_frames, options.width, options.height, options.fps);
    if (!options.hashes.empty())
        fprintf(stderr, "kivurel_capture: wrote %s: hashes of %d frames at %g fps\n", options.hashes.c_str(),
                run.stretch_frames, options.fps);
    if (!options.raw_sound.empty())
        fprintf(stderr, "kivurel_capture: wrote %s: %.3f s of sound at %d Hz\n", options.raw_sound.c_str(),
                run.sound_frames / (double)run.sound_rate, run.sound_rate);
    fprintf(stderr, "kivurel_capture: %d frames in %.1f s (%.1f frames per second)\n", run.frames, seconds,
            run.frames / (seconds > 0.0 ? seconds : 1.0));
}

int main(int argc, char **argv)
{
    CaptureOptions options;
    int status = capture_parse_options(argc, argv, &options);
    if (status >= 0)
        return status;
    temp_handle_signals();
    auto begin = std::chrono::steady_clock::now();
    if (!start_demo(options))
        return 1;
    if (!options.output.empty() && !video_open(options, sound_mix_rate(), screen))
        return 1;
    if (!record_open(options, screen)) {
        video_abandon();
        return 1;
    }
    if (!options.stills.empty() && mkdir(options.stills_dir.c_str(), 0777) != 0 && errno != EEXIST) {
        capture_error("cannot make %s: %s", options.stills_dir.c_str(), strerror(errno));
        return 1;
    }
    std::vector<Snapshot> snapshots = plan_snapshots(options);
    RunState run = {0, 0, 0, sound_mix_rate()};
    bool ok = run_timeline(options, &snapshots, &run) && finish_outputs(options, snapshots, run);
    if (!ok) {
        video_abandon();
        record_abandon();
        return 1;
    }
    demo_shutdown();
    report(options, run, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    return 0;
}
