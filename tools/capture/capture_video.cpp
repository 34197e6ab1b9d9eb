// The video writer. The frames go to ffmpeg as raw YUV while the timeline
// runs and become an H.264 stream in a temporary MP4; the audio goes to a
// temporary raw file beside it. At the end a second, short ffmpeg run puts
// both into one MP4 (the audio encoded as AAC), renamed to its final name.
#include "capture.h"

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
static std::string audio_temp;       // raw 16-bit stereo at audio_rate
static std::string final_temp;       // the finished MP4 before its rename
static FILE *audio_file;
static int audio_rate;               // Hz
static int encoder_pid;              // the running ffmpeg, 0 for none
static int encoder_input = -1;       // our end of its standard input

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
        temp_set_child(pid);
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
    temp_set_child(0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    if (WIFEXITED(status))
        capture_error("ffmpeg failed with exit status %d while %s; no video written", WEXITSTATUS(status), task);
    else
        capture_error("ffmpeg was killed by signal %d while %s; no video written", WTERMSIG(status), task);
    return false;
}

static std::vector<std::string> encoder_args(const CaptureOptions &options)
{
    char size[32], fps[32];
    snprintf(size, sizeof size, "%dx%d", options.width, options.height);
    snprintf(fps, sizeof fps, "%.6g", options.fps);
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
            "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-framerate", fps, "-i", "pipe:0",
            "-an", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
            "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
            "-f", "mp4", "-y", video_temp};
}

bool video_open(const CaptureOptions &options, int rate)
{
    video_output = options.output;
    video_temp = temp_path_for(video_output, "video");
    audio_temp = temp_path_for(video_output, "audio");
    final_temp = temp_path_for(video_output, "mp4");
    audio_rate = rate;
    temp_add(video_temp);
    temp_add(audio_temp);
    temp_add(final_temp);
    audio_file = fopen(audio_temp.c_str(), "wb");
    if (!audio_file) {
        capture_error("cannot write beside %s: %s", video_output.c_str(), strerror(errno));
        video_abandon();
        return false;
    }
    encoder_pid = spawn_ffmpeg(encoder_args(options), &encoder_input);
    if (encoder_pid == 0) {
        video_abandon();
        return false;
    }
    return true;
}

// A write to ffmpeg failed: it has stopped; say why, from its status.
static bool encoder_broke(void)
{
    int saved = errno;
    close(encoder_input);
    encoder_input = -1;
    if (wait_ffmpeg(encoder_pid, "encoding the video"))
        capture_error("ffmpeg stopped reading frames (%s); no video written", strerror(saved));
    encoder_pid = 0;
    video_abandon();
    return false;
}

bool video_add_frame(const std::vector<uint8_t> &planes)
{
    const uint8_t *bytes = planes.data();
    size_t left = planes.size();
    while (left > 0) {
        ssize_t written = write(encoder_input, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return encoder_broke();
        bytes += written;
        left -= (size_t)written;
    }
    return true;
}

bool video_add_audio(const int16_t *samples, int frames)
{
    if (frames > 0 && fwrite(samples, 2 * sizeof(int16_t), (size_t)frames, audio_file) != (size_t)frames) {
        capture_error("cannot write the sound beside %s: %s", video_output.c_str(), strerror(errno));
        video_abandon();
        return false;
    }
    return true;
}

static std::vector<std::string> mux_args(void)
{
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
            "-i", video_temp,
            "-f", "s16le", "-ar", std::to_string(audio_rate), "-ac", "2", "-i", audio_temp,
            "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy",
            "-c:a", "aac", "-b:a", "192k", "-ar", "48000",
            "-movflags", "+faststart", "-f", "mp4", "-y", final_temp};
}

bool video_finish(void)
{
    bool closed = fclose(audio_file) == 0;
    audio_file = nullptr;
    if (!closed) {
        capture_error("cannot write the sound beside %s: %s", video_output.c_str(), strerror(errno));
        video_abandon();
        return false;
    }
    close(encoder_input);
    encoder_input = -1;
    bool encoded = wait_ffmpeg(encoder_pid, "encoding the video");
    encoder_pid = 0;
    if (encoded && isatty(STDERR_FILENO))
        fprintf(stderr, "kivurel_capture: adding the sound...\n");
    int mux_pid = encoded ? spawn_ffmpeg(mux_args(), nullptr) : 0;
    if (mux_pid == 0 || !wait_ffmpeg(mux_pid, "adding the sound")) {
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
    if (audio_file)
        fclose(audio_file);
    audio_file = nullptr;
    if (encoder_input >= 0)
        close(encoder_input);
    encoder_input = -1;
    if (encoder_pid > 0) {
        kill(encoder_pid, SIGKILL);
        waitpid(encoder_pid, nullptr, 0);
        temp_set_child(0);
    }
    encoder_pid = 0;
    for (const std::string *path : {&video_temp, &audio_temp, &final_temp}) {
        unlink(path->c_str());
        temp_keep(*path);
    }
}
