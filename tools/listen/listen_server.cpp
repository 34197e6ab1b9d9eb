// A PulseAudio server of our own: started on a private socket with null
// sinks, so that a recording hears exactly what the clients played.
#include "listen.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

static const int LISTEN_RATE = 22500;            // Hz: the demo's mixing rate
static const double SERVER_START_LIMIT_S = 60.0;

// mkdtemp fills in the X's in place, so it needs a writable, null-terminated copy of the path. An
// unset or empty TMPDIR falls back to /tmp. An empty result means failure, which
// listen_server_start reports from errno.
static std::string listen_temp_dir(void)
{
    const char *tmp = getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivurel-pulse-XXXXXX";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

// In system mode the server drops to the "pulse" user, which must be able
// to make its socket in the directory.
static bool listen_dir_for_system_server(const std::string &dir, std::string *why)
{
    // mkdtemp makes the folder with mode 0700 for the calling user, so until it changes hands the
    // server could not enter it after dropping root.
    struct passwd *pulse = getpwnam("pulse");
    if (!pulse || chown(dir.c_str(), pulse->pw_uid, pulse->pw_gid) != 0) {
        *why = "no \"pulse\" user to run PulseAudio's system server as";
        return false;
    }
    return true;
}

static std::vector<std::string> listen_server_args(const ListenServer &server, const std::vector<std::string> &sinks)
{
    // --daemonize=no keeps the server in the forked process itself, so the pid from listen_spawn
    // is the one to wait for and signal. -n skips the default startup script, which leaves just
    // the modules loaded here.
    std::vector<std::string> args = {"pulseaudio", "--use-pid-file=no", "--daemonize=no", "--disallow-exit",
                                     "--exit-idle-time=-1", "-n", "--log-target=stderr"};
    if (geteuid() == 0)
        args.push_back("--system");
    for (const std::string &sink : sinks)
        args.push_back("--load=module-null-sink sink_name=" + sink + " rate=" + std::to_string(LISTEN_RATE) +
                       " channels=2 format=s16le");
    // Last, so that the socket appears once the sinks are there.
    args.push_back("--load=module-native-protocol-unix socket=" + server.dir + "/native auth-anonymous=1");
    return args;
}

// The parent gets the child's pid, or -1 if fork failed; the child never returns from here.
static pid_t listen_spawn(const std::vector<std::string> &args, const std::string &log_path)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
    }
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. listen_wait_for_socket reads 127 as "not installed", and
    // _exit leaves the stdio buffers copied from the parent unflushed.
    _exit(127);
}

// The server's last error line, to say why it stopped.
static std::string listen_server_error(const ListenServer &server)
{
    std::ifstream log(server.dir + "/server.log");
    std::string line, error = "no error logged";
    // Each match replaces the one before, so the last one stands. Lines that mention the system
    // bus are passed over.
    while (std::getline(log, line))
        if (line.rfind("E: ", 0) == 0 && line.find("system bus") == std::string::npos)
            error = line;
    return error;
}

static bool listen_wait_for_socket(ListenServer *server, std::string *why)
{
    std::string socket = server->dir + "/native";
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(SERVER_START_LIMIT_S)) {
        struct stat st;
        if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return true;
        int status;
        // WNOHANG makes this a poll: 0 while the server runs, its pid once it has ended. That call
        // also reaps it, so the pid is cleared at once; listen_server_stop would otherwise signal
        // a number the system may have given to another process.
        if (waitpid(server->pid, &status, WNOHANG) == server->pid) {
            server->pid = -1;
            *why = WIFEXITED(status) && WEXITSTATUS(status) == 127
                       ? "pulseaudio is not installed"
                       : "pulseaudio could not start: " + listen_server_error(*server);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *why = "pulseaudio did not open its socket within a minute";
    return false;
}

bool listen_server_start(ListenServer *server, const std::vector<std::string> &sinks, std::string *why)
{
    // Set before anything can fail, so that a stop after a failed start signals nothing.
    server->pid = -1;
    server->dir = listen_temp_dir();
    if (server->dir.empty()) {
        *why = std::string("cannot make a folder for the server: ") + strerror(errno);
        return false;
    }
    if (geteuid() == 0 && !listen_dir_for_system_server(server->dir, why))
        return false;
    server->address = "unix:" + server->dir + "/native";
    server->pid = listen_spawn(listen_server_args(*server, sinks), server->dir + "/server.log");
    if (server->pid < 0) {
        *why = std::string("cannot start pulseaudio: ") + strerror(errno);
        return false;
    }
    if (!listen_wait_for_socket(server, why)) {
        listen_server_stop(server);
        return false;
    }
    return true;
}

void listen_server_stop(ListenServer *server)
{
    // kill with -1 would signal every process the user may reach, hence the test. The wait lets
    // the server finish before its folder is removed.
    if (server->pid > 0) {
        kill(server->pid, SIGTERM);
        waitpid(server->pid, nullptr, 0);
    }
    server->pid = -1;
    if (!server->dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(server->dir, ignored);
    }
}
