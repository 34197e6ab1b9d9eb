// The ffmpeg that makes the video: started with a pipe for the frames and
// one for the sound, fed without ever blocking for good, and waited for.
// A write waits while a pipe is full, and the end waits for ffmpeg to exit,
// only as long as ffmpeg keeps busy: taking input or writing to the video.
// When it has done neither for the timeout, it is stopped.
#include "capture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

static int ffmpeg_pid;                           // 0 for none
static int ffmpeg_inputs[2] = {-1, -1};          // our ends of the pipes, by FFMPEG_FRAMES and FFMPEG_SOUND
static std::string ffmpeg_output;                // the file it writes
static double ffmpeg_timeout;                    // seconds
static std::chrono::steady_clock::time_point ffmpeg_last_busy;
static struct stat ffmpeg_output_seen;           // size and time of the last change seen

static const int PIPE_BYTES = 1 << 20;   // fewer switches between us and ffmpeg
static const int SOUND_FD = 3;           // where ffmpeg reads the sound: pipe:3
static const int LOOK_MS = 100;          // how often a wait looks at the video and the clock

std::string ffmpeg_sound_pipe(void)
{
    return "pipe:" + std::to_string(SOUND_FD);
}

// A pipe whose reading end becomes `child_fd` in the child; the writing
// end, ours, never blocks. False after a message.
static bool add_pipe(posix_spawn_file_actions_t *actions, int child_fd, int *input, int *reading_end)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        capture_error("cannot make a pipe to ffmpeg: %s", strerror(errno));
        return false;
    }
    posix_spawn_file_actions_adddup2(actions, ends[0], child_fd);
    fcntl(ends[1], F_SETPIPE_SZ, PIPE_BYTES);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    *input = ends[1];
    *reading_end = ends[0];
    return true;
}

static void ffmpeg_busy(void)
{
    ffmpeg_last_busy = std::chrono::steady_clock::now();
}

// True when ffmpeg has neither taken input nor changed the video for the
// timeout. Looking counts a change since the last look as busy.
static bool ffmpeg_idle_too_long(void)
{
    struct stat now;
    if (stat(ffmpeg_output.c_str(), &now) == 0 &&
        (now.st_size != ffmpeg_output_seen.st_size || now.st_mtim.tv_sec != ffmpeg_output_seen.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != ffmpeg_output_seen.st_mtim.tv_nsec)) {
        ffmpeg_output_seen = now;
        ffmpeg_busy();
    }
    auto idle = std::chrono::steady_clock::now() - ffmpeg_last_busy;
    return std::chrono::duration<double>(idle).count() > ffmpeg_timeout;
}

static void spawn_error(int error)
{
    if (error == ENOENT)
        capture_error("ffmpeg was not found in PATH; it makes the video (Debian: apt-get install ffmpeg)");
    else if (error > 0)
        capture_error("cannot start ffmpeg: %s", strerror(error));
}

bool ffmpeg_start(const std::vector<std::string> &args, bool with_sound, const std::string &output,
                  double timeout)
{
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back((char *)arg.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int frame_end = -1, sound_end = -1;
    bool piped = add_pipe(&actions, STDIN_FILENO, &ffmpeg_inputs[FFMPEG_FRAMES], &frame_end) &&
                 (!with_sound || add_pipe(&actions, SOUND_FD, &ffmpeg_inputs[FFMPEG_SOUND], &sound_end));
    // A stop signal waits until the child is on record, so that the signal
    // handler kills it before it can write a file nobody removes; the child
    // itself starts with the signals as they were. It runs in a process
    // group of its own: a Ctrl-C reaches only us, and we stop the group.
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
    spawn_error(error);
    ffmpeg_pid = error == 0 ? pid : 0;
    ffmpeg_output = output;
    ffmpeg_timeout = timeout;
    memset(&ffmpeg_output_seen, 0, sizeof ffmpeg_output_seen);
    ffmpeg_busy();
    return error == 0;
}

// Closes our ends of the pipes: ffmpeg sees the end of its input.
static void close_inputs(void)
{
    for (int &input : ffmpeg_inputs) {
        if (input >= 0)
            close(input);
        input = -1;
    }
}

void ffmpeg_stop(void)
{
    close_inputs();
    if (ffmpeg_pid > 0) {
        kill(-ffmpeg_pid, SIGKILL);
        waitpid(ffmpeg_pid, nullptr, 0);
        temp_remove_child(ffmpeg_pid);
    }
    ffmpeg_pid = 0;
}

static bool ffmpeg_stalled(const char *task)
{
    capture_error("ffmpeg took no input and wrote nothing for %g s while %s; stopped it, no video written "
                  "(--ffmpeg-timeout sets how long to wait)", ffmpeg_timeout, task);
    ffmpeg_stop();
    return false;
}

// Waits for ffmpeg to end, its inputs closed. False, with a message and
// ffmpeg stopped, unless it succeeded.
static bool ffmpeg_wait(const char *task)
{
    close_inputs();
    int status = 0;
    for (;;) {
        int ended = waitpid(ffmpeg_pid, &status, WNOHANG);
        if (ended == ffmpeg_pid)
            break;
        if (ended < 0 && errno != EINTR) {
            capture_error("lost track of ffmpeg while %s: %s", task, strerror(errno));
            ffmpeg_stop();
            return false;
        }
        if (ffmpeg_idle_too_long())
            return ffmpeg_stalled(task);
        poll(nullptr, 0, LOOK_MS);
    }
    temp_remove_child(ffmpeg_pid);
    ffmpeg_pid = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    if (WIFEXITED(status))
        capture_error("ffmpeg failed with exit status %d while %s; no video written", WEXITSTATUS(status), task);
    else
        capture_error("ffmpeg was killed by signal %d while %s; no video written", WTERMSIG(status), task);
    return false;
}

bool ffmpeg_finish(void)
{
    return ffmpeg_wait("finishing the video");
}

// A write to ffmpeg failed: it has stopped reading; say why, from its status.
static bool ffmpeg_broke(void)
{
    int saved = errno;
    if (ffmpeg_wait("encoding the video"))
        capture_error("ffmpeg stopped reading while encoding the video (%s); no video written", strerror(saved));
    return false;
}

// Waits until `input` takes more, or an error that the next write reports.
// False when ffmpeg has been idle too long instead.
static bool wait_writable(int input)
{
    struct pollfd ready = {input, POLLOUT, 0};
    for (;;) {
        int events = poll(&ready, 1, LOOK_MS);
        if (events > 0 || (events < 0 && errno != EINTR))
            return true;
        if (ffmpeg_idle_too_long())
            return false;
    }
}

bool ffmpeg_write(int input, const void *data, size_t size)
{
    const uint8_t *bytes = (const uint8_t *)data;
    while (size > 0) {
        ssize_t written = write(ffmpeg_inputs[input], bytes, size);
        if (written > 0) {
            bytes += written;
            size -= (size_t)written;
            ffmpeg_busy();
        } else if (written < 0 && errno == EAGAIN) {
            if (!wait_writable(ffmpeg_inputs[input]))
                return ffmpeg_stalled("encoding the video");
        } else if (!(written < 0 && errno == EINTR)) {
            return ffmpeg_broke();
        }
    }
    return true;
}
