// The video writer. The screen's 16-bit frames go to one ffmpeg as they are
// while the timeline runs, and the sound to the same ffmpeg through a second
// pipe. Its scaler widens, scales and converts the frames; they become an
// H.264 stream and the sound AAC, written into a temporary MP4 that is
// renamed to its final name at the end. A raw video is ffmpeg's scaled
// frames, uncompressed and without sound.
#include "capture.h"
#include "common/capture_x264.h"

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
static std::string video_temp;       // the finished file before its rename
static int audio_rate;               // Hz
static int encoder_pid;              // 0 for none
static int frame_input = -1;         // our end of its pipe for frames, -1 for none
static int sound_input = -1;         // and for the sound, -1 for none

static const int PIPE_BYTES = 1 << 20;   // fewer switches between us and ffmpeg
static const int SOUND_FD = 3;           // where ffmpeg reads the sound: pipe:3

// A pipe whose reading end becomes `child_fd` in the child; the writing end
// is returned in `input`. False after a message.
static bool add_pipe(posix_spawn_file_actions_t *actions, int child_fd, int *input, int *reading_end)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        capture_error("cannot make a pipe to ffmpeg: %s", strerror(errno));
        return false;
    }
    posix_spawn_file_actions_adddup2(actions, ends[0], child_fd);
    fcntl(ends[1], F_SETPIPE_SZ, PIPE_BYTES);
    *input = ends[1];
    *reading_end = ends[0];
    return true;
}

// Starts ffmpeg with `args`, its standard input a pipe for the frames and,
// `with_sound`, descriptor 3 a pipe for the sound. It runs in a process
// group of its own: a Ctrl-C reaches only us, and we stop it.
static bool spawn_ffmpeg(const std::vector<std::string> &args, bool with_sound)
{
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back((char *)arg.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int frame_end = -1, sound_end = -1;
    bool piped = add_pipe(&actions, STDIN_FILENO, &frame_input, &frame_end) &&
                 (!with_sound || add_pipe(&actions, SOUND_FD, &sound_input, &sound_end));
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
    int error = piped ? posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ) : -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error == 0)
        temp_add_child(pid);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    for (int end : {frame_end, sound_end})
        if (end >= 0)
            close(end);
    if (error == ENOENT)
        capture_error("ffmpeg was not found in PATH; it makes the video (Debian: apt-get install ffmpeg)");
    else if (error > 0)
        capture_error("cannot start ffmpeg: %s", strerror(error));
    encoder_pid = error == 0 ? pid : 0;
    return error == 0;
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

// The sound's input. With two inputs ffmpeg reads each in a thread of its
// own, so neither pipe waits on the other once it runs.
static std::vector<std::string> sound_input_args(void)
{
    return {"-f", "s16le", "-ar", std::to_string(audio_rate), "-ac", "2",
            "-i", "pipe:" + std::to_string(SOUND_FD)};
}

// The MP4: both streams, the index at the front so that a player can start
// before it has the whole file. ffmpeg's fast AAC coder is the one its
// authors found the better sounding at high rates; it takes a third of the
// time of the default.
static std::vector<std::string> mp4_output_args(void)
{
    return {"-map", "0:v:0", "-map", "1:a:0", "-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k",
            "-ar", "48000", CAPTURE_X264_ARGS, "-movflags", "+faststart", "-f", "mp4", "-y", video_temp};
}

static void append(std::vector<std::string> *args, const std::vector<std::string> &more)
{
    args->insert(args->end(), more.begin(), more.end());
}

// Everything about the inputs is given, so ffmpeg need not look into them
// first; looking would mean reading seconds of sound before any frame while
// we wait to write the next frame. The rate is then given again for the
// output, which would otherwise take ffmpeg's default.
static std::vector<std::string> encoder_args(const CaptureOptions &options, SDL_Surface *frame)
{
    char size[32], fps[32];
    snprintf(size, sizeof size, "%dx%d", frame->w, frame->h);
    snprintf(fps, sizeof fps, "%.6g", options.fps);
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                     "-nofind_stream_info", "-f", "rawvideo",
                                     "-pixel_format", pixel_format_name(frame->format),
                                     "-video_size", size, "-framerate", fps, "-i", "pipe:0"};
    if (!options.raw_video)
        append(&args, sound_input_args());
    append(&args, {"-vf", video_filter(options, frame), "-pix_fmt", "yuv420p", "-r", fps});
    if (options.raw_video)
        append(&args, {"-f", "rawvideo", "-y", video_temp});
    else
        append(&args, mp4_output_args());
    return args;
}

bool video_open(const CaptureOptions &options, int rate, SDL_Surface *frame)
{
    video_output = options.output;
    video_temp = temp_path_for(video_output, options.raw_video ? "yuv" : "mp4");
    audio_rate = rate;
    temp_add(video_temp);
    if (!pixel_format_name(frame->format)) {
        capture_error("the screen's pixels (%d bits) are in a form the video cannot take",
                      frame->format->BitsPerPixel);
        video_abandon();
        return false;
    }
    if (!spawn_ffmpeg(encoder_args(options, frame), !options.raw_video)) {
        video_abandon();
        return false;
    }
    return true;
}

// Closes our ends of the pipes: ffmpeg sees the end of its input.
static void close_inputs(void)
{
    for (int *input : {&frame_input, &sound_input}) {
        if (*input >= 0)
            close(*input);
        *input = -1;
    }
}

// A write to ffmpeg failed: it has stopped; say why, from its status.
static bool encoder_broke(void)
{
    int saved = errno;
    close_inputs();
    if (wait_ffmpeg(encoder_pid, "encoding the video"))
        capture_error("ffmpeg stopped reading while encoding the video (%s); no video written", strerror(saved));
    encoder_pid = 0;
    video_abandon();
    return false;
}

static bool encoder_write(int input, const void *data, size_t left)
{
    const uint8_t *bytes = (const uint8_t *)data;
    while (left > 0) {
        ssize_t written = write(input, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return encoder_broke();
        bytes += written;
        left -= (size_t)written;
    }
    return true;
}

bool video_add_frame(SDL_Surface *frame)
{
    size_t row = (size_t)frame->w * 2;
    if (SDL_MUSTLOCK(frame))
        SDL_LockSurface(frame);
    const uint8_t *pixels = (const uint8_t *)frame->pixels;
    bool written = true;
    if (frame->pitch == (int)row)
        written = encoder_write(frame_input, pixels, row * frame->h);
    for (int y = 0; frame->pitch != (int)row && written && y < frame->h; y++)
        written = encoder_write(frame_input, pixels + (size_t)y * frame->pitch, row);
    if (SDL_MUSTLOCK(frame))
        SDL_UnlockSurface(frame);
    return written;
}

bool video_add_audio(const int16_t *samples, int frames)
{
    if (sound_input < 0)   // a raw video
        return true;
    return encoder_write(sound_input, samples, (size_t)frames * 2 * sizeof(int16_t));
}

bool video_finish(void)
{
    close_inputs();
    if (isatty(STDERR_FILENO))
        fprintf(stderr, "kivurel_capture: finishing the video...\n");
    bool encoded = wait_ffmpeg(encoder_pid, "encoding the video");
    encoder_pid = 0;
    if (encoded && rename(video_temp.c_str(), video_output.c_str()) != 0) {
        capture_error("cannot write %s: %s", video_output.c_str(), strerror(errno));
        encoded = false;
    }
    if (!encoded) {
        video_abandon();
        return false;
    }
    temp_keep(video_temp);
    return true;
}

void video_abandon(void)
{
    close_inputs();
    if (encoder_pid > 0) {
        kill(encoder_pid, SIGKILL);
        waitpid(encoder_pid, nullptr, 0);
        temp_remove_child(encoder_pid);
    }
    encoder_pid = 0;
    unlink(video_temp.c_str());
    temp_keep(video_temp);
}
