// Faults while the demo runs: the process stopped for seconds and let go
// again, a quit while the pictures are still loading, and what is left
// behind after shutdown. (A track that ends before the timeline does is
// BadMusic.CutTrackPlaysWhatItHasAndEndsOnce.)
#include "driver/demo.h"
#include "driver/main_loop.h"
#include "test_support.h"
#include "timeline_run.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

static void pause_seconds(double seconds)
{
    struct timespec ts = {(time_t)seconds, (long)((seconds - (time_t)seconds) * 1e9)};
    nanosleep(&ts, nullptr);
}

// Waits for the byte `expected` from `fd`; false at the end of the pipe, on
// another byte, or after `timeout_s`.
static bool read_mark(int fd, char expected, double timeout_s)
{
    struct pollfd ready = {fd, POLLIN, 0};
    char mark = 0;
    return poll(&ready, 1, (int)(timeout_s * 1000)) == 1 && read(fd, &mark, 1) == 1 && mark == expected;
}

const double STALL_SECONDS = 2.0;   // how long the process is stopped
const int FRAMES_AROUND = 10;       // frames run before the stall and after it

struct StallRun {
    int startup_status;
    float longest_step;        // centiseconds: the largest frame_delta once running
    int frames_after;          // frames after the one that took it
    float end_time;            // centiseconds
    bool ended;                // the loop ended (on SIGTERM)
};

// The demo on the real clock in the data directory, its output into files
// in `dir`. It writes 'r' to `marks` once running and 'g' once it has gone
// on for a few frames after a step of at least the stall's length.
static StallRun run_through_stall(const std::string &dir, int marks)
{
    StallRun r{};
    int out = open((dir + "/demo.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((dir + "/demo.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    r.startup_status = chdir(test_data_dir().c_str()) == 0 ? demo_startup() : -1;
    if (r.startup_status != 0)
        return r;
    bool running = true, went_on = false;
    for (int frame = 0; running; frame++) {
        running = main_loop_frame();
        if (frame == FRAMES_AROUND && write(marks, "r", 1) != 1)
            break;
        if (frame <= FRAMES_AROUND)
            continue;   // the first step is the whole start-up
        if (frame_delta > r.longest_step) {
            r.longest_step = frame_delta;
            r.frames_after = 0;
        } else {
            r.frames_after++;
        }
        if (!went_on && r.longest_step >= STALL_SECONDS * 100.0 && r.frames_after == FRAMES_AROUND)
            went_on = write(marks, "g", 1) == 1;
    }
    r.end_time = demo_time;
    r.ended = !running;
    demo_shutdown();
    return r;
}

// Stopped (as a laptop sleeps, or a debugger holds it) for two seconds in
// the middle of a scene: the next frame takes the whole pause as one step,
// and the demo goes on and ends cleanly when told, saying nothing.
TEST(Faults, LongStallIsOneStepAndTheDemoGoesOn)
{
    std::string dir = test_temp_dir("stall");
    int marks[2];
    ASSERT_EQ(pipe(marks), 0);
    bool running = false, went_on = false;
    StallRun failed{};
    failed.startup_status = -1;
    StallRun r = test_in_child<StallRun>(
        [&] {
            close(marks[0]);
            return run_through_stall(dir, marks[1]);
        },
        failed,
        [&](int pid) {
            close(marks[1]);
            running = read_mark(marks[0], 'r', 120.0);
            if (running) {
                kill(pid, SIGSTOP);
                pause_seconds(STALL_SECONDS);
                kill(pid, SIGCONT);
                went_on = read_mark(marks[0], 'g', 60.0);
            }
            kill(pid, SIGTERM);
            close(marks[0]);
        });
    ASSERT_EQ(r.startup_status, 0) << test_read_file(dir + "/demo.out");
    ASSERT_TRUE(running) << "the demo was never seen running";
    EXPECT_TRUE(went_on) << "no frame went on after a step of the stall's length";
    EXPECT_GE(r.longest_step, STALL_SECONDS * 100.0);   // not cut short, not spread over frames
    EXPECT_GE(r.frames_after, FRAMES_AROUND);
    EXPECT_TRUE(r.ended);
    EXPECT_LT(r.end_time, DEMO_END_TIME);                 // it was SIGTERM that ended it
    EXPECT_EQ(test_read_file(dir + "/demo.out"), "");
    EXPECT_EQ(test_read_file(dir + "/demo.err"), "");
}

// Whether the demo has a picture file open: it is loading.
static bool loading_pictures(pid_t pid)
{
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR *dir = opendir(fds.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (struct dirent *entry = readdir(dir)) {
        char target[512];
        ssize_t n = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            found |= strstr(target, "/GFX/") != nullptr;
        }
    }
    closedir(dir);
    return found;
}

// A quit asked for during loading is seen on the first frame, which is still
// drawn; then the normal shutdown.
TEST(Faults, QuitDuringLoadingEndsCleanlyAfterTheFirstFrame)
{
    std::string dir = test_linked_data("quit-loading");
    bool caught = false;
    RunResult r = test_run({test_binary()}, dir, {}, 20.0, SIGTERM, [&](const RunResult &so_far) {
        caught = loading_pictures(so_far.pid);
        return caught;
    });
    EXPECT_TRUE(caught) << "the demo was never seen loading";
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

static int count_entries(const char *path)
{
    DIR *dir = opendir(path);
    if (!dir)
        return -1;
    int n = 0;
    while (struct dirent *entry = readdir(dir))
        n += entry->d_name[0] != '.';
    closedir(dir);
    return n;
}

// Open descriptors, not counting the one that reads the list.
static int count_fds(void) { return count_entries("/proc/self/fd") - 1; }
static int count_threads(void) { return count_entries("/proc/self/task"); }

struct Leftovers {
    int startup_status;
    int fds_before, fds_after;
    int threads_before, threads_running, threads_after;
};

// In a child process: start-up in `dir`, a few hundred frames if it
// started, shutdown (or, after a failed start-up, what the exit handler
// does), and the counts around it.
static Leftovers run_and_count(const std::string &dir)
{
    Leftovers l{};
    if (chdir(dir.c_str()) != 0)
        return l;
    l.fds_before = count_fds();
    l.threads_before = count_threads();
    TimelinePlan plan;
    plan.frame_limit = 300;
    plan.after_frame = [&](int frame) {
        if (frame == plan.frame_limit - 1)
            l.threads_running = count_threads();
    };
    l.startup_status = timeline_run(plan).startup_status;
    if (l.startup_status != 0)
        SDL_Quit();
    l.fds_after = count_fds();
    l.threads_after = count_threads();
    return l;
}

static Leftovers count_in_child(const std::string &dir)
{
    Leftovers failed{};
    failed.startup_status = -1;
    return test_in_child<Leftovers>([&] { return run_and_count(dir); }, failed);
}

// After shutdown no file stays open and no thread (audio output, stream
// decoder) is left running, whether the demo ran or failed to start.
TEST(Faults, ShutdownLeavesNoDescriptorOrThread)
{
    Leftovers ran = count_in_child(test_data_dir());
    ASSERT_EQ(ran.startup_status, 0);
    EXPECT_GT(ran.threads_running, ran.threads_before);   // the count sees the sound threads
    EXPECT_EQ(ran.threads_after, ran.threads_before);
    EXPECT_EQ(ran.fds_after, ran.fds_before);

    std::string dir = test_temp_dir("leftovers");
    std::filesystem::create_symlink(test_data_dir() + "/kivurel.mp3", dir + "/kivurel.mp3");
    Leftovers failed = count_in_child(dir);
    EXPECT_EQ(failed.startup_status, 1);
    EXPECT_EQ(failed.threads_after, failed.threads_before);
    EXPECT_EQ(failed.fds_after, failed.fds_before);
}
