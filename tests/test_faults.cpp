// Faults while the demo runs: the process stopped for seconds and let go
// again, a quit while the pictures are still loading, a track that ends
// before the timeline does, and what is left behind after shutdown.
#include "driver/demo.h"
#include "test_mp3.h"
#include "test_support.h"
#include "timeline_run.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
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

// The demo started in `dir` with its standard output and error going to
// files in that directory.
static pid_t start_demo(const std::string &dir)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        int in = open("/dev/null", O_RDONLY);
        int out = open("demo.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open("demo.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execl(test_binary().c_str(), test_binary().c_str(), (char *)nullptr);
        _exit(127);
    }
    return pid;
}

static bool still_running(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// The exit status (128 + signal when killed), or -1 after killing a demo
// that did not end within `timeout_s`.
static int wait_for_end(pid_t pid, double timeout_s)
{
    for (double waited = 0; waited < timeout_s; waited += 0.01) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pause_seconds(0.01);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Stopped (as a laptop sleeps, or a debugger holds it) for four seconds in
// the middle of a scene: the next frame takes the whole pause as one step,
// and the demo goes on and ends cleanly when told.
TEST(Faults, LongStallIsOneStepAndTheDemoGoesOn)
{
    std::string dir = test_linked_data("stall");
    pid_t pid = start_demo(dir);
    ASSERT_GT(pid, 0);
    pause_seconds(2.5);
    ASSERT_TRUE(still_running(pid));
    kill(pid, SIGSTOP);
    pause_seconds(4.0);
    kill(pid, SIGCONT);
    pause_seconds(1.5);
    EXPECT_TRUE(still_running(pid)) << test_read_file(dir + "/demo.err");
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_for_end(pid, 20.0), 0) << test_read_file(dir + "/demo.err");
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
    pid_t pid = start_demo(dir);
    ASSERT_GT(pid, 0);
    bool caught = false;
    for (int i = 0; i < 20000 && !caught && still_running(pid); i++) {
        caught = loading_pictures(pid);
        if (!caught)
            pause_seconds(0.0005);
    }
    kill(pid, SIGTERM);
    int status = wait_for_end(pid, 20.0);
    EXPECT_TRUE(caught) << "the demo was never seen loading";
    EXPECT_EQ(status, 0) << test_read_file(dir + "/demo.err");
    EXPECT_EQ(test_read_file(dir + "/demo.out"), "");
}

// A track much shorter than the timeline: the notice comes once, exactly as
// the demo writes it, and the demo goes on in silence.
TEST(Faults, TrackEndingEarlyIsReportedOnce)
{
    std::string dir = test_temp_dir("short-track");
    std::filesystem::create_symlink(test_data_dir() + "/GFX", dir + "/GFX");
    std::vector<unsigned char> mp3 = test_tone_mp3(44100, 1.0, 330.0, 0.5);
    ASSERT_GT(mp3.size(), 1000u);
    ASSERT_TRUE(test_write_file(dir + "/kivurel.mp3", std::string(mp3.begin(), mp3.end())));
    RunResult r = test_run({test_binary()}, dir, {}, 60.0, SIGTERM, test_output_holds("STREAM ENDED!!\n"));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\nSTREAM ENDED!!\n");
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
