// A compositor that ends closes every client's socket: SDL's Wayland
// connection is found among this process's descriptors by the address of
// its peer, the compositor's listening socket, and polled for a hang-up.
#include "display/display_connection.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

// Where libwayland-client connects, as it finds it.
static std::string wayland_socket_path(void)
{
    const char *name = getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset.
    if (!name || !*name)
        name = "wayland-0";
    // An absolute name is already the whole path, so the runtime directory is not put before it.
    if (name[0] == '/')
        return name;
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    return std::string(runtime ? runtime : "") + "/" + name;
}

static bool is_unix_stream_socket(int fd)
{
    // Descriptors of every sort come through here, so files and pipes are dropped before any
    // socket option is asked for.
    struct stat st;
    int domain = 0, type = 0;
    socklen_t size = sizeof domain;
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0 || domain != AF_UNIX)
        return false;
    // getsockopt writes the length back through size, so it is set again for the second call.
    size = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
}

static bool peer_is(int fd, const std::string &path)
{
    struct sockaddr_un peer;
    socklen_t size = sizeof peer;
    memset(&peer, 0, sizeof peer);
    // A length of no more than the family field means the peer has no name, as with a socketpair.
    if (getpeername(fd, (struct sockaddr *)&peer, &size) != 0 || size <= sizeof(sa_family_t))
        return false;
    // The bound matters because sun_path may fill its array without a terminating zero.
    return strncmp(peer.sun_path, path.c_str(), sizeof peer.sun_path) == 0;
}

static bool hung_up(int fd)
{
    struct pollfd p = {fd, POLLRDHUP, 0};
    // The zero timeout makes this a check that never waits. POLLRDHUP has to be requested, while
    // POLLHUP and POLLERR are reported unasked.
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

bool display_wayland_connection_closed(void)
{
    std::string path = wayland_socket_path();
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return false;
    bool closed = false;
    while (struct dirent *entry = readdir(fds)) {
        int fd = atoi(entry->d_name);
        // atoi turns "." and ".." into 0, which would pass for descriptor 0; the scan's own
        // directory descriptor is skipped too.
        if (entry->d_name[0] == '.' || fd == dirfd(fds))
            continue;
        // The socket type is tested first because peer_is reads the address as a Unix one.
        if (is_unix_stream_socket(fd) && peer_is(fd, path) && hung_up(fd)) {
            closed = true;
            break;
        }
    }
    closedir(fds);
    return closed;
}
