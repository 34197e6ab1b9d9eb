// The end of the demo when its X server goes away, and on SIGTERM and SIGINT,
// at each moment of a run: just after start-up, between frames, and right
// before shutdown (whose SDL_Quit talks to the server). Each case gets an
// Xvfb of its own, which the test ends, and the demo runs in a forked child
// on SDL's x11 driver; another client destroying the demo's window (as a
// compositor ending does first) must end it the same way; a last case ends
// the server while the real program is starting up. The end must come
// within 2 seconds, with status 1 and, after a lost display, one line that
// says so and nothing else on standard error.
#include "driver/demo.h"
#include "test_support.h"
#include "timeline_run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

const double END_WITHIN_S = 2.0;
const double GIVE_UP_S = 20.0;   // a demo still running then is killed, and fails
const int FRAMES_BEFORE = 40;    // frames drawn before the moment between frames

enum Moment { AFTER_STARTUP, BETWEEN_FRAMES, BEFORE_SHUTDOWN };
enum Ending { SERVER_GONE, WINDOW_DESTROYED, SIGTERM_SENT, SIGINT_SENT };

const char *moment_name(Moment m)
{
    return m == AFTER_STARTUP ? "just after start-up" : m == BETWEEN_FRAMES ? "between frames" : "before shutdown";
}

double now_s(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// An Xvfb of our own: it says its display number once it takes clients.
struct Server {
    pid_t pid;
    std::string display;   // ":N"
};

bool read_line(int fd, double timeout_s, std::string *line)
{
    double deadline = now_s() + timeout_s;
    char c;
    while (now_s() < deadline) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        if (read(fd, &c, 1) != 1)
            return false;
        if (c == '\n')
            return true;
        *line += c;
    }
    return false;
}

bool start_server(Server *server)
{
    int ready[2];
    if (pipe(ready) != 0)
        return false;
    server->pid = fork();
    if (server->pid == 0) {
        close(ready[0]);
        std::string fd = std::to_string(ready[1]);
        // -noreset: a server resets when its last client leaves and drops a
        // client connecting meanwhile, such as the demo starting just as a
        // window probe of the last case leaves.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
               "-noreset", (char *)nullptr);
        _exit(127);
    }
    close(ready[1]);
    std::string number;
    bool up = server->pid > 0 && read_line(ready[0], 60.0, &number) && !number.empty();
    close(ready[0]);
    server->display = ":" + number;
    return up;
}

void stop_server(Server *server)
{
    if (server->pid <= 0)
        return;
    kill(server->pid, SIGTERM);
    waitpid(server->pid, nullptr, 0);
    server->pid = 0;
}

// Waits for `pid` to end; its status as the shell gives it (128 + signal),
// or -1 when it was still running after GIVE_UP_S and had to be killed.
int wait_for_end(pid_t pid, double *seconds)
{
    double start = now_s();
    int status;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (now_s() - start > GIVE_UP_S) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            *seconds = now_s() - start;
            return -1;
        }
        usleep(2000);
    }
    *seconds = now_s() - start;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The demo in this child, on `display`, its standard error into `err_path`:
// says "at" on `told` at the moment, then waits for a word on `go`.
[[noreturn]] void run_demo_child(const std::string &display, Moment moment, int told, int go,
                                 const std::string &err_path)
{
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("KIVUREL_GAMMA", "software", 1);
    setenv("SDL12COMPAT_SYNC_TO_VBLANK", "0", 1);
    if (!freopen(err_path.c_str(), "w", stderr) || chdir(test_data_dir().c_str()) != 0)
        _exit(90);
    // The signal of a case may come while this waits (EINTR).
    auto pause_here = [&] {
        char word = 0;
        ssize_t got;
        if (write(told, "at\n", 3) != 3)
            _exit(91);
        while ((got = read(go, &word, 1)) < 0 && errno == EINTR) {
        }
        if (got != 1)
            _exit(91);
    };
    TimelinePlan plan;
    plan.step = [](int) { return 20u; };
    plan.frame_limit = moment == BEFORE_SHUTDOWN ? FRAMES_BEFORE : 100000;
    plan.after_startup = [&] {
        if (moment == AFTER_STARTUP)
            pause_here();
    };
    plan.after_frame = [&](int frame) {
        if (frame == FRAMES_BEFORE - 1 && moment != AFTER_STARTUP)
            pause_here();
    };
    TimelineRun run = timeline_run(plan);
    exit(run.startup_status);   // as main would, through the exit-time handlers
}

// Another client destroys the demo's window, as a compositor ending does to
// its Xwayland's windows before the server goes.
void destroy_window(const Server &server)
{
    std::string destroy = "DISPLAY=" + server.display +
                          " xdotool search --name 'Kivurel by velmo' windowclose > /dev/null 2>&1";
    if (system(destroy.c_str()) != 0)
        ADD_FAILURE() << "xdotool could not destroy the window";
}

struct Outcome {
    int status;
    double seconds;   // from the ending to the end
    std::string err;
};

Outcome end_demo_at(Moment moment, Ending ending)
{
    Outcome outcome = {-2, 0.0, ""};
    Server server{};
    if (!start_server(&server)) {
        ADD_FAILURE() << "Xvfb did not start";
        stop_server(&server);
        return outcome;
    }
    std::string err_path = test_temp_dir("display-lost") + "/err";
    int told[2], go[2];
    if (pipe(told) != 0 || pipe(go) != 0)
        return outcome;
    fflush(nullptr);
    pid_t demo = fork();
    if (demo == 0)
        run_demo_child(server.display, moment, told[1], go[0], err_path);
    std::string word;
    if (!read_line(told[0], 60.0, &word)) {
        ADD_FAILURE() << "the demo never reached the moment " << moment_name(moment) << ": "
                      << test_read_file(err_path);
        kill(demo, SIGKILL);
        waitpid(demo, nullptr, 0);
        stop_server(&server);
        return outcome;
    }
    if (ending == SERVER_GONE)
        stop_server(&server);
    else if (ending == WINDOW_DESTROYED)
        destroy_window(server);
    else
        kill(demo, ending == SIGTERM_SENT ? SIGTERM : SIGINT);
    if (write(go[1], "g", 1) != 1)
        ADD_FAILURE() << "could not let the demo go on";
    outcome.status = wait_for_end(demo, &outcome.seconds);
    outcome.err = test_read_file(err_path);
    stop_server(&server);
    for (int fd : {told[0], told[1], go[0], go[1]})
        close(fd);
    return outcome;
}

// All a viewer is told when the display goes, whatever the way it went.
const char LOST_MESSAGE[] = "kivurel: the connection to the display was lost (its X server or compositor ended)\n";

// The real program on `server`, its standard error into `err_path`.
pid_t start_program(const Server &server, const std::string &err_path)
{
    fflush(nullptr);
    pid_t demo = fork();
    if (demo == 0) {
        setenv("DISPLAY", server.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (!freopen(err_path.c_str(), "w", stderr) || chdir(test_data_dir().c_str()) != 0)
            _exit(90);
        execl(test_binary().c_str(), "kivurel", (char *)nullptr);
        _exit(127);
    }
    return demo;
}

// Waits for the program's window; false (and the program reaped) when it
// ended first or none came within a minute.
bool wait_for_window(const Server &server, pid_t demo)
{
    std::string window_seen = "DISPLAY=" + server.display +
                              " xwininfo -name 'Kivurel by velmo - velmo@velmo.invalid' > /dev/null 2>&1";
    double deadline = now_s() + 60.0;
    int early;
    while (system(window_seen.c_str()) != 0) {
        if (waitpid(demo, &early, WNOHANG) == demo || now_s() > deadline)
            return false;
        usleep(10000);
    }
    return true;
}

}  // namespace

TEST(X11DisplayLost, TheDemoEndsWithStatusOneAtEveryMoment)
{
    for (Moment moment : {AFTER_STARTUP, BETWEEN_FRAMES, BEFORE_SHUTDOWN}) {
        Outcome o = end_demo_at(moment, SERVER_GONE);
        EXPECT_EQ(o.status, 1) << moment_name(moment) << ": " << o.err;
        EXPECT_LE(o.seconds, END_WITHIN_S) << moment_name(moment);
        EXPECT_EQ(o.err, LOST_MESSAGE) << moment_name(moment);
        printf("X server ended %s: the demo ended %.3f s later with status %d\n", moment_name(moment), o.seconds,
               o.status);
    }
}

TEST(X11DisplayLost, SigtermAndSigintEndTheDemoAtEveryMoment)
{
    for (Ending ending : {SIGTERM_SENT, SIGINT_SENT})
        for (Moment moment : {AFTER_STARTUP, BETWEEN_FRAMES, BEFORE_SHUTDOWN}) {
            const char *name = ending == SIGTERM_SENT ? "SIGTERM" : "SIGINT";
            Outcome o = end_demo_at(moment, ending);
            EXPECT_EQ(o.status, 0) << name << " " << moment_name(moment) << ": " << o.err;
            EXPECT_LE(o.seconds, END_WITHIN_S) << name << " " << moment_name(moment);
        }
}

// The real program, its X server ended as soon as its window is there:
// while it loads its pictures and music, or at its very first frames.
TEST(X11DisplayLost, TheProgramEndsWhenItsServerGoesAwayDuringStartUp)
{
    Server server{};
    ASSERT_TRUE(start_server(&server)) << "Xvfb did not start";
    std::string err_path = test_temp_dir("display-lost-startup") + "/err";
    pid_t demo = start_program(server, err_path);
    if (!wait_for_window(server, demo)) {
        stop_server(&server);
        FAIL() << "the program ended or showed no window: " << test_read_file(err_path);
    }
    stop_server(&server);
    double seconds;
    int status = wait_for_end(demo, &seconds);
    std::string err = test_read_file(err_path);
    EXPECT_EQ(status, 1) << err;
    EXPECT_LE(seconds, END_WITHIN_S);
    EXPECT_EQ(err, LOST_MESSAGE);
    printf("X server ended once the window was there: the program ended %.3f s later with status %d\n", seconds,
           status);
}

// A compositor that ends destroys its Xwayland's windows before the server
// goes: the demo's next drawing is refused (an X protocol error, not an I/O
// error) while the connection still stands. Xlib's default handler exited
// into SDL's teardown, which could wait for ever; the end must be as for a
// lost server, with the same one line, and the refused request named before
// it only with KIVUREL_DEBUG.
TEST(X11DisplayLost, TheDemoEndsWithStatusOneWhenItsWindowIsDestroyed)
{
    struct Case {
        Moment moment;
        const char *debug;   // KIVUREL_DEBUG; nullptr: unset
        bool request_named;
    } cases[] = {{AFTER_STARTUP, nullptr, false}, {BETWEEN_FRAMES, "0", false}, {BETWEEN_FRAMES, "1", true}};
    for (const Case &c : cases) {
        c.debug ? setenv("KIVUREL_DEBUG", c.debug, 1) : unsetenv("KIVUREL_DEBUG");
        Outcome o = end_demo_at(c.moment, WINDOW_DESTROYED);
        unsetenv("KIVUREL_DEBUG");
        std::string what = std::string(moment_name(c.moment)) + ", KIVUREL_DEBUG=" + (c.debug ? c.debug : "(unset)");
        EXPECT_EQ(o.status, 1) << what << ": " << o.err;
        EXPECT_LE(o.seconds, END_WITHIN_S) << what;
        if (c.request_named) {
            EXPECT_EQ(o.err.rfind("kivurel: the display refused a request (", 0), 0u) << what << ": " << o.err;
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2) << what << ": " << o.err;
            EXPECT_TRUE(o.err.size() > strlen(LOST_MESSAGE) &&
                        o.err.compare(o.err.size() - strlen(LOST_MESSAGE), std::string::npos, LOST_MESSAGE) == 0)
                << what << ": " << o.err;
        } else {
            EXPECT_EQ(o.err, LOST_MESSAGE) << what;
        }
        printf("window destroyed %s: the demo ended %.3f s later with status %d\n", what.c_str(), o.seconds,
               o.status);
    }
}
