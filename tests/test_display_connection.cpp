// Telling a compositor that has ended from a window closed by the viewer: a
// listening socket of the test's own stands in for the compositor, so the
// connection's state is known exactly at every step.
#include "display/display_connection.h"
#include "test_support.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A stand-in compositor listening at `path`; -1 when it cannot be made.
int listen_at(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    unlink(path.c_str());
    if (fd < 0 || bind(fd, (struct sockaddr *)&address, sizeof address) != 0 || listen(fd, 4) != 0)
        return -1;
    return fd;
}

int connect_to(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, (struct sockaddr *)&address, sizeof address) != 0)
        return -1;
    return fd;
}

}  // namespace

TEST(DisplayConnection, AClosedCompositorConnectionIsSeenOnlyForTheNamedSocket)
{
    std::string runtime = test_temp_dir("display-connection");
    std::string named = runtime + "/wayland-test", other = runtime + "/other";
    int compositor = listen_at(named), stranger = listen_at(other);
    ASSERT_GE(compositor, 0);
    ASSERT_GE(stranger, 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "wayland-test", 1);

    EXPECT_FALSE(display_wayland_connection_closed()) << "no connection at all";
    int client = connect_to(named), other_client = connect_to(other);
    int served = accept(compositor, nullptr, nullptr), other_served = accept(stranger, nullptr, nullptr);
    ASSERT_GE(served, 0);
    ASSERT_GE(other_served, 0);
    EXPECT_FALSE(display_wayland_connection_closed()) << "both peers are there";

    close(other_served);   // another server going away is not the display
    EXPECT_FALSE(display_wayland_connection_closed());

    close(served);
    EXPECT_TRUE(display_wayland_connection_closed()) << "the compositor closed its end";
    setenv("WAYLAND_DISPLAY", named.c_str(), 1);
    EXPECT_TRUE(display_wayland_connection_closed()) << "an absolute WAYLAND_DISPLAY";
    setenv("WAYLAND_DISPLAY", "wayland-9", 1);
    EXPECT_FALSE(display_wayland_connection_closed()) << "another display's name";

    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    for (int fd : {client, other_client, compositor, stranger})
        close(fd);
}
