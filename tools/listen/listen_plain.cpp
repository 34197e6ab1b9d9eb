// The yardstick: the same track played by paplay, a plain PulseAudio
// client, into a sink of its own beside the demo, so that what the machine
// does to every client shows apart from what the demo does.
#include "listen.h"
#include "common/raw_sound.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

static bool listen_write_raw(const std::string &path, const std::vector<int16_t> &samples)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = raw_sound_write(file, samples.data(), samples.size());
    return fclose(file) == 0 && written;
}

pid_t listen_plain_start(const ListenServer &server, const char *sink, const std::vector<int16_t> &track, int rate)
{
    std::string raw = server.dir + "/track.raw";
    if (!listen_write_raw(raw, track))
        return -1;
    std::string address = "--server=" + server.address, device = std::string("--device=") + sink;
    std::string latency = std::string("--latency-msec=") + LISTEN_PLAIN_LATENCY_MS;
    std::string rate_arg = "--rate=" + std::to_string(rate);
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execlp("paplay", "paplay", address.c_str(), device.c_str(), latency.c_str(), "--raw", "--format=s16le",
           "--channels=2", rate_arg.c_str(), raw.c_str(), (char *)nullptr);
    _exit(127);
}

void listen_plain_stop(pid_t player)
{
    if (player <= 0)
        return;
    kill(player, SIGTERM);
    waitpid(player, nullptr, 0);
}
