// Temporary files and the way out on a signal: a capture that is stopped or
// fails leaves nothing under a final name and no temporary file behind.
#include "capture.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

enum { TEMP_MAX = 8, TEMP_PATH_MAX = 4096 };

// Plain arrays, so that the signal handler may read them.
static char temp_paths[TEMP_MAX][TEMP_PATH_MAX];   // "" for a free slot
static volatile sig_atomic_t temp_children[1];     // process ids, 0 for none

void capture_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    progress_finish(false);   // the message on a line of its own
    fputs("kivurel_capture: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
}

std::string temp_path_for(const std::string &path, const char *role)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + name + "." + role + "-" + std::to_string(getpid()) + ".tmp";
}

void temp_add(const std::string &path)
{
    for (auto &slot : temp_paths) {
        if (slot[0] == '\0' && path.size() < TEMP_PATH_MAX) {
            memcpy(slot, path.c_str(), path.size() + 1);
            return;
        }
    }
}

void temp_keep(const std::string &path)
{
    for (auto &slot : temp_paths)
        if (path == slot)
            slot[0] = '\0';
}

void temp_remove_all(void)
{
    for (auto &slot : temp_paths) {
        if (slot[0] != '\0')
            unlink(slot);
        slot[0] = '\0';
    }
}

void temp_add_child(int pid)
{
    for (auto &child : temp_children)
        if (child == 0) {
            child = pid;
            return;
        }
}

void temp_remove_child(int pid)
{
    for (auto &child : temp_children)
        if (child == pid)
            child = 0;
}

// Only async-signal-safe calls here.
static void temp_on_signal(int number)
{
    for (auto &child : temp_children)
        if (child > 0) {
            kill(-child, SIGKILL);   // its process group
            waitpid(child, nullptr, 0);
        }
    for (auto &slot : temp_paths)
        if (slot[0] != '\0')
            unlink(slot);
    static const char message[] = "\nkivurel_capture: stopped; unfinished files removed\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(128 + number);
}

void temp_handle_signals(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = temp_on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);   // a dead ffmpeg shows as a failed write
    atexit(temp_remove_all);
}
