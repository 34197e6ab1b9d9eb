// The listening run: the demo and a plain client (paplay) played side by
// side through a PulseAudio server of our own, while every core is busy and
// a writer fills the disk (or on an idle machine); both sinks' monitors are recorded, and each
// recording is followed through the track for dropouts. The demo's flash is
// timed against the beat heard in its recording.
#include "bench.h"
#include "common/quantile.h"
#include "display/display.h"
#include "listen.h"
#include "music/music.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Plays the demo and a plain player through one private sound server and judges both by the same
// track. The server gets a sink for each, and recorders are attached before anything plays. Then
// come the load processes, the plain player and the demo; when the demo returns, its end time is
// noted and everything is stopped before the report is printed. The load processes loop forever
// and end only by being killed, so each one started has to be in the list given to bench_stop.
static const char *DEMO_SINK = "demo", *PLAIN_SINK = "plain";
static const int DISK_CHUNK = 8 << 20;          // bytes written between two fsyncs
// With chunks of 8 MiB this keeps the file to 256 MiB, however long the run lasts.
static const int DISK_CHUNKS = 32;              // then the file starts over

// The child never leaves this function. `volatile` keeps the compiler from dropping a loop that
// has no visible effect.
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

// The child never returns either. The fsync after each chunk forces the data out to the disk
// instead of letting it gather in the page cache.
static pid_t bench_spawn_disk_writer(const std::string &path)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    std::vector<char> chunk(DISK_CHUNK, 'k');
    for (;;) {
        // Opening truncates the file, which is how it starts over. If the open fails, the inner
        // loop is skipped and the open is tried again.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (int i = 0; fd >= 0 && i < DISK_CHUNKS; i++)
            if (write(fd, chunk.data(), chunk.size()) < 0 || fsync(fd) != 0)
                break;
        if (fd >= 0)
            close(fd);
    }
}

static void bench_stop(const std::vector<pid_t> &children)
{
    // All are killed before the first is waited for, so none goes on loading the machine while
    // another is reaped.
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
    // Both recordings are compared with the same track up to the same moment, so the plain
    // player's line shows what this machine and server cost without the demo.
    print_dropouts("the demo:", listen_dropouts(demo, track, until_s));
    print_dropouts(("paplay --latency-msec=" + std::string(LISTEN_PLAIN_LATENCY_MS) + ":").c_str(),
                   listen_dropouts(plain, track, until_s));
    std::vector<double> offsets = listen_flash_offsets_ms(run.flash_s, listen_heard_crossings(demo), 0.15);
    // Early and late count alike: a median of -12 ms meets the goal, 18 ms misses it. With no
    // offsets at all the verdict is MISSED, whatever the quantile gives.
    printf("  flash minus heard beat: median %.1f ms (p10 %.1f, p90 %.1f) over %zu of %zu lightings   goal +-17 ms: %s\n",
           tool_quantile(offsets, 0.5), tool_quantile(offsets, 0.1), tool_quantile(offsets, 0.9), offsets.size(),
           run.flash_s.size(), std::fabs(tool_quantile(offsets, 0.5)) <= 17.0 && !offsets.empty() ? "ok" : "MISSED");
    printf("  demo frames: %d, longest %.1f ms\n", run.frames, run.longest_frame_ms);
}

int bench_listen(const std::string &data_dir, double seconds, int busy_loops)
{
    // The track below is opened by a relative name. The process stays in this directory
    // afterwards.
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
    // These samples serve twice: the plain player is given them to play, and both recordings are
    // checked against them.
    std::vector<int16_t> track = listen_track("kivurel.mp3", MUSIC_MIX_RATE);
    ListenRecorder *demo_ear = listen_record_start(server, DEMO_SINK, MUSIC_MIX_RATE, &why);
    // Tried only when the first recorder started, so the one test of `plain_ear` below covers both
    // and `why` still holds the first failure.
    ListenRecorder *plain_ear = demo_ear ? listen_record_start(server, PLAIN_SINK, MUSIC_MIX_RATE, &why) : nullptr;
    if (track.empty() || !plain_ear) {
        fprintf(stderr, "kivurel_bench: no listening run: %s\n", track.empty() ? "no track" : why.c_str());
        listen_server_stop(&server);
        return 1;
    }
    // 16 busy loops make 17 processes with the disk writer; for 0 the list stays empty and
    // bench_stop has nothing to do.
    std::vector<pid_t> load;
    for (int i = 0; i < busy_loops; i++)
        load.push_back(bench_spawn_busy_loop());
    if (busy_loops > 0)
        load.push_back(bench_spawn_disk_writer(server.dir + "/disk-load"));
    fprintf(stderr, "kivurel_bench: listening for %.0f s%s\n", seconds, busy_loops > 0 ? " under load" : "");
    pid_t plain_player = listen_plain_start(server, PLAIN_SINK, track, MUSIC_MIX_RATE);
    ListenDemoRun run = listen_play_demo(server, DEMO_SINK, seconds);
    // Read before the teardown, whose duration would otherwise count as part of the listening
    // time.
    double until_s = display_steady_seconds();
    // The players and the load end first, then the recorders, and the server last, since the
    // others depend on it.
    listen_plain_stop(plain_player);
    bench_stop(load);
    ListenRecording demo = listen_record_stop(demo_ear), plain = listen_record_stop(plain_ear);
    listen_server_stop(&server);
    // Tested only after the teardown, so this return leaves no load or recorder running.
    if (run.startup_status != 0) {
        fprintf(stderr, "kivurel_bench: the demo did not start through PulseAudio\n");
        return 1;
    }
    // A missed goal shows only in the text; the exit status is 0 once the run has taken place.
    print_listening(seconds, busy_loops, run, demo, plain, track, until_s);
    return 0;
}
