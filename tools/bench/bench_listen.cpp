// The listening run: the demo and a plain client (paplay) played side by
// side through a PulseAudio server of our own, while every core is busy and
// a writer fills the disk (or on an idle machine); both sinks' monitors are recorded, and each
// recording is followed through the track for dropouts. The demo's flash is
// timed against the beat heard in its recording.
#include "bench.h"
#include "listen.h"
#include "music/music.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

static const char *DEMO_SINK = "demo", *PLAIN_SINK = "plain";
static const char *PLAIN_LATENCY_MS = "46";   // what a plain client asks for: two of our device buffers
static const int DISK_CHUNK = 8 << 20;          // bytes written between two fsyncs
static const int DISK_CHUNKS = 32;              // then the file starts over

static pid_t bench_spawn_busy_loop(void)
{
    pid_t pid = fork();
    if (pid == 0) {
        volatile unsigned long spin = 0;
        for (;;)
            spin = spin + 1;
    }
    return pid;
}

static pid_t bench_spawn_disk_writer(const std::string &path)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    std::vector<char> chunk(DISK_CHUNK, 'k');
    for (;;) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (int i = 0; fd >= 0 && i < DISK_CHUNKS; i++)
            if (write(fd, chunk.data(), chunk.size()) < 0 || fsync(fd) != 0)
                break;
        if (fd >= 0)
            close(fd);
    }
}

static pid_t bench_spawn_paplay(const ListenServer &server, const std::string &raw_path)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::string rate = "--rate=" + std::to_string(MUSIC_MIX_RATE), latency = std::string("--latency-msec=") + PLAIN_LATENCY_MS;
    execlp("paplay", "paplay", ("--server=" + server.address).c_str(), "--device=plain", latency.c_str(), "--raw",
           "--format=s16le", "--channels=2", rate.c_str(), raw_path.c_str(), (char *)nullptr);
    _exit(127);
}

static bool bench_write_raw(const std::string &path, const std::vector<int16_t> &samples)
{
    FILE *file = fopen(path.c_str(), "wb");
    bool ok = file && fwrite(samples.data(), sizeof(int16_t), samples.size(), file) == samples.size();
    return (file ? fclose(file) == 0 : false) && ok;
}

static void bench_stop(const std::vector<pid_t> &children)
{
    for (pid_t child : children)
        kill(child, SIGKILL);
    for (pid_t child : children)
        waitpid(child, nullptr, 0);
}

static void print_dropouts(const char *who, const ListenDropouts &d)
{
    printf("  %-34s %3d dropouts, %7.1f ms in all (longest %5.1f ms); track found in %.1f%% of the checks\n", who,
           d.count, d.total_ms, d.longest_ms, d.heard_fraction * 100.0);
}

static void print_listening(double seconds, int busy_loops, const ListenDemoRun &run, const ListenRecording &demo,
                            const ListenRecording &plain, const std::vector<int16_t> &track, double until_s)
{
    if (busy_loops > 0)
        printf("\nListening run: %.0f s through PulseAudio (null sinks at %d Hz), %d busy loops and a disk writer\n",
               seconds, MUSIC_MIX_RATE, busy_loops);
    else
        printf("\nListening run: %.0f s through PulseAudio (null sinks at %d Hz), no load\n", seconds, MUSIC_MIX_RATE);
    print_dropouts("the demo:", listen_dropouts(demo, track, until_s));
    print_dropouts(("paplay --latency-msec=" + std::string(PLAIN_LATENCY_MS) + ":").c_str(),
                   listen_dropouts(plain, track, until_s));
    std::vector<double> offsets = listen_flash_offsets_ms(run.flash_s, listen_heard_crossings(demo), 0.15);
    printf("  flash minus heard beat: median %.1f ms (p10 %.1f, p90 %.1f) over %zu of %zu lightings   goal +-17 ms: %s\n",
           listen_quantile(offsets, 0.5), listen_quantile(offsets, 0.1), listen_quantile(offsets, 0.9), offsets.size(),
           run.flash_s.size(), std::fabs(listen_quantile(offsets, 0.5)) <= 17.0 && !offsets.empty() ? "ok" : "MISSED");
    printf("  demo frames: %d, longest %.1f ms\n", run.frames, run.longest_frame_ms);
}

int bench_listen(const std::string &data_dir, double seconds, int busy_loops)
{
    if (chdir(data_dir.c_str()) != 0) {
        fprintf(stderr, "kivurel_bench: cannot enter %s\n", data_dir.c_str());
        return 1;
    }
    ListenServer server;
    std::string why;
    if (!listen_server_start(&server, {DEMO_SINK, PLAIN_SINK}, &why)) {
        fprintf(stderr, "kivurel_bench: no listening run: %s\n", why.c_str());
        return 1;
    }
    std::vector<int16_t> track = listen_track("kivurel.mp3", MUSIC_MIX_RATE);
    std::string raw = server.dir + "/track.raw";
    ListenRecorder *demo_ear = listen_record_start(server, DEMO_SINK, MUSIC_MIX_RATE, &why);
    ListenRecorder *plain_ear = demo_ear ? listen_record_start(server, PLAIN_SINK, MUSIC_MIX_RATE, &why) : nullptr;
    if (track.empty() || !bench_write_raw(raw, track) || !plain_ear) {
        fprintf(stderr, "kivurel_bench: no listening run: %s\n", track.empty() ? "no track" : why.c_str());
        listen_server_stop(&server);
        return 1;
    }
    std::vector<pid_t> load;
    for (int i = 0; i < busy_loops; i++)
        load.push_back(bench_spawn_busy_loop());
    if (busy_loops > 0)
        load.push_back(bench_spawn_disk_writer(server.dir + "/disk-load"));
    fprintf(stderr, "kivurel_bench: listening for %.0f s%s\n", seconds, busy_loops > 0 ? " under load" : "");
    load.push_back(bench_spawn_paplay(server, raw));
    ListenDemoRun run = listen_play_demo(server, DEMO_SINK, seconds);
    double until_s = listen_now_s();
    bench_stop(load);
    ListenRecording demo = listen_record_stop(demo_ear), plain = listen_record_stop(plain_ear);
    listen_server_stop(&server);
    if (run.startup_status != 0) {
        fprintf(stderr, "kivurel_bench: the demo did not start through PulseAudio\n");
        return 1;
    }
    print_listening(seconds, busy_loops, run, demo, plain, track, until_s);
    return 0;
}
