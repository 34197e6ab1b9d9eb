// The video writer. The screen's 16-bit frames go to ffmpeg as they are
// while the timeline runs; its scaler widens, scales and converts them and
// they become an H.264 stream in a temporary MP4. The sound goes to a second
// ffmpeg at the same time and becomes AAC in another. At the end a third,
// short ffmpeg run copies both into one MP4, renamed to its final name.
// A raw video is ffmpeg's scaled frames, uncompressed and without sound.
#include "capture.h"
#include "capture_x264.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

static std::string video_output;     // the final name
static std::string video_temp;       // H.264 only, written by ffmpeg
static std::string audio_temp;       // AAC only, written by ffmpeg
static std::string final_temp;       // the finished MP4 before its rename
static int audio_rate;               // Hz

// An ffmpeg run that reads what we write to its standard input.
struct Encoder {
    int pid;                         // 0 for none
    int input;                       // our end of its standard input, -1 for none
    const char *task;                // what it does, for messages
};
static Encoder video_encoder = {0, -1, "encoding the video"};
static Encoder audio_encoder = {0, -1, "encoding the sound"};

static const int PIPE_BYTES = 1 << 20;   // fewer switches between us and ffmpeg

// Starts ffmpeg with `args`; its standard input is a pipe whose writing end
// is returned in `input` (or /dev/null when `input` is null). It runs in a
// process group of its own: a Ctrl-C reaches only us, and we stop it.
static int spawn_ffmpeg(const std::vector<std::string> &args, int *input)
{
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back((char *)arg.c_str());
    argv.push_back(nullptr);
    int pipe_ends[2] = {-1, -1};
    if (input && pipe2(pipe_ends, O_CLOEXEC) != 0) {
        capture_error("cannot make a pipe to ffmpeg: %s", strerror(errno));
        return 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input)
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A stop signal waits until the child is on record, so that the signal
    // handler kills it before it can write a file nobody removes; the child
    // itself starts with the signals as they were.
    sigset_t stops, previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &previous);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error == 0)
        temp_add_child(pid);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (input)
        close(pipe_ends[0]);
    if (error != 0) {
        if (error == ENOENT)
            capture_error("ffmpeg was not found in PATH; it makes the video (Debian: apt-get install ffmpeg)");
        else
            capture_error("cannot start ffmpeg: %s", strerror(error));
        if (input)
            close(pipe_ends[1]);
        return 0;
    }
    if (input) {
        fcntl(pipe_ends[1], F_SETPIPE_SZ, PIPE_BYTES);
        *input = pipe_ends[1];
    }
    return pid;
}

// Waits for ffmpeg to end. False, with a message, unless it succeeded.
static bool wait_ffmpeg(int pid, const char *task)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            capture_error("lost track of ffmpeg while %s: %s", task, strerror(errno));
            return false;
        }
    }
    temp_remove_child(pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    if (WIFEXITED(status))
        capture_error("ffmpeg failed with exit status %d while %s; no video written", WEXITSTATUS(status), task);
    else
        capture_error("ffmpeg was killed by signal %d while %s; no video written", WTERMSIG(status), task);
    return false;
}

// ffmpeg's name for a 16-bit pixel format, or null.
static const char *pixel_format_name(const SDL_PixelFormat *format)
{
    static const struct { Uint32 red, green, blue; const char *name; } formats[] = {
        {0xF800, 0x07E0, 0x001F, "rgb565"}, {0x001F, 0x07E0, 0xF800, "bgr565"},
        {0x7C00, 0x03E0, 0x001F, "rgb555"}, {0x001F, 0x03E0, 0x7C00, "bgr555"},
    };
    static std::string name;
    if (format->BytesPerPixel != 2)
        return nullptr;
    for (auto f : formats)
        if (format->Rmask == f.red && format->Gmask == f.green && format->Bmask == f.blue) {
            name = std::string(f.name) + (SDL_BYTEORDER == SDL_LIL_ENDIAN ? "le" : "be");
            return name.c_str();
        }
    return nullptr;
}

// What ffmpeg does to every frame, as capture_scale does for a still: each
// channel widened to 8 bits as SDL shows it (the top bits repeated), which
// its scaler does only without scaling; then nearest neighbour to the
// picture's size, straight into BT.709 in limited range with a chroma
// sample per source pixel, and black bars around (pad moves a picture with
// bars of odd width one pixel left or up: 4:2:0 keeps offsets even). Where
// the scale is not a whole number, ffmpeg's nearest neighbour takes the pixel
// under each output pixel's centre, which is now and then the next one to
// the one a still takes.
static std::string video_filter(const CaptureOptions &options, SDL_Surface *frame)
{
    int x, y, picture_width, picture_height;
    capture_place_picture(options.width, options.height, frame->w, frame->h, &x, &y, &picture_width,
                          &picture_height);
    char filter[512];
    snprintf(filter, sizeof filter,
             "scale=flags=neighbor,format=rgb24,scale=%d:%d:flags=neighbor+full_chroma_inp"
             ":out_color_matrix=bt709:out_range=tv,format=yuv420p,pad=%d:%d:%d:%d:black",
             picture_width, picture_height, options.width, options.height, x, y);
    return filter;
}

static std::vector<std::string> encoder_args(const CaptureOptions &options, SDL_Surface *frame)
{
    char size[32], fps[32];
    snprintf(size, sizeof size, "%dx%d", frame->w, frame->h);
    snprintf(fps, sizeof fps, "%.6g", options.fps);
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                     "-f", "rawvideo", "-pixel_format", pixel_format_name(frame->format),
                                     "-video_size", size, "-framerate", fps, "-i", "pipe:0",
                                     "-an", "-vf", video_filter(options, frame), "-pix_fmt", "yuv420p"};
    std::vector<std::string> output = {CAPTURE_X264_ARGS, "-f", "mp4", "-y", video_temp};
    if (options.raw_video)
        output = {"-f", "rawvideo", "-y", final_temp};
    args.insert(args.end(), output.begin(), output.end());
    return args;
}

static std::vector<std::string> audio_args(void)
{
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
            "-f", "s16le", "-ar", std::to_string(audio_rate), "-ac", "2", "-i", "pipe:0",
            "-c:a", "aac", "-b:a", "192k", "-ar", "48000", "-f", "mp4", "-y", audio_temp};
}

bool video_open(const CaptureOptions &options, int rate, SDL_Surface *frame)
{
    video_output = options.output;
    video_temp = temp_path_for(video_output, "video");
    audio_temp = temp_path_for(video_output, "audio");
    final_temp = temp_path_for(video_output, options.raw_video ? "yuv" : "mp4");
    audio_rate = rate;
    temp_add(video_temp);
    temp_add(audio_temp);
    temp_add(final_temp);
    if (!pixel_format_name(frame->format)) {
        capture_error("the screen's pixels (%d bits) are in a form the video cannot take",
                      frame->format->BitsPerPixel);
        video_abandon();
        return false;
    }
    video_encoder.pid = spawn_ffmpeg(encoder_args(options, frame), &video_encoder.input);
    if (video_encoder.pid != 0 && !options.raw_video)
        audio_encoder.pid = spawn_ffmpeg(audio_args(), &audio_encoder.input);
    if (video_encoder.pid == 0 || (!options.raw_video && audio_encoder.pid == 0)) {
        video_abandon();
        return false;
    }
    return true;
}

// A write to ffmpeg failed: it has stopped; say why, from its status.
static bool encoder_broke(Encoder *encoder)
{
    int saved = errno;
    close(encoder->input);
    encoder->input = -1;
    if (wait_ffmpeg(encoder->pid, encoder->task))
        capture_error("ffmpeg stopped reading while %s (%s); no video written", encoder->task, strerror(saved));
    encoder->pid = 0;
    video_abandon();
    return false;
}

static bool encoder_write(Encoder *encoder, const void *data, size_t left)
{
    const uint8_t *bytes = (const uint8_t *)data;
    while (left > 0) {
        ssize_t written = write(encoder->input, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return encoder_broke(encoder);
        bytes += written;
        left -= (size_t)written;
    }
    return true;
}

// Its input closed, waits for it to end. False, with a message, unless it
// succeeded.
static bool encoder_finish(Encoder *encoder)
{
    close(encoder->input);
    encoder->input = -1;
    bool done = wait_ffmpeg(encoder->pid, encoder->task);
    encoder->pid = 0;
    return done;
}

static void encoder_stop(Encoder *encoder)
{
    if (encoder->input >= 0)
        close(encoder->input);
    encoder->input = -1;
    if (encoder->pid > 0) {
        kill(encoder->pid, SIGKILL);
        waitpid(encoder->pid, nullptr, 0);
        temp_remove_child(encoder->pid);
    }
    encoder->pid = 0;
}

bool video_add_frame(SDL_Surface *frame)
{
    size_t row = (size_t)frame->w * 2;
    if (SDL_MUSTLOCK(frame))
        SDL_LockSurface(frame);
    const uint8_t *pixels = (const uint8_t *)frame->pixels;
    bool written = true;
    if (frame->pitch == (int)row)
        written = encoder_write(&video_encoder, pixels, row * frame->h);
    for (int y = 0; frame->pitch != (int)row && written && y < frame->h; y++)
        written = encoder_write(&video_encoder, pixels + (size_t)y * frame->pitch, row);
    if (SDL_MUSTLOCK(frame))
        SDL_UnlockSurface(frame);
    return written;
}

bool video_add_audio(const int16_t *samples, int frames)
{
    if (audio_encoder.pid == 0)   // a raw video
        return true;
    return encoder_write(&audio_encoder, samples, (size_t)frames * 2 * sizeof(int16_t));
}

static std::vector<std::string> mux_args(void)
{
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
            "-i", video_temp, "-i", audio_temp, "-map", "0:v:0", "-map", "1:a:0", "-c", "copy",
            "-movflags", "+faststart", "-f", "mp4", "-y", final_temp};
}

bool video_finish(void)
{
    bool with_sound = audio_encoder.pid != 0;
    bool encoded = encoder_finish(&video_encoder) && (!with_sound || encoder_finish(&audio_encoder));
    if (encoded && with_sound && isatty(STDERR_FILENO))
        fprintf(stderr, "kivurel_capture: adding the sound...\n");
    int mux_pid = encoded && with_sound ? spawn_ffmpeg(mux_args(), nullptr) : 0;
    if (!encoded || (with_sound && (mux_pid == 0 || !wait_ffmpeg(mux_pid, "adding the sound")))) {
        video_abandon();
        return false;
    }
    if (rename(final_temp.c_str(), video_output.c_str()) != 0) {
        capture_error("cannot write %s: %s", video_output.c_str(), strerror(errno));
        video_abandon();
        return false;
    }
    temp_keep(final_temp);
    video_abandon();   // the two halves are no longer needed
    return true;
}

void video_abandon(void)
{
    encoder_stop(&video_encoder);
    encoder_stop(&audio_encoder);
    for (const std::string *path : {&video_temp, &audio_temp, &final_temp}) {
        unlink(path->c_str());
        temp_keep(*path);
    }
}
