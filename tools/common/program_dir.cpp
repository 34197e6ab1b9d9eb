/*
 * Resolves Linux's /proc/self/exe link and cuts the path at its last slash.
 */
#include "common/program_dir.h"

#include <climits>
#include <unistd.h>

std::string program_directory(void)
{
    char exe[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return ".";
    // readlink writes no terminating zero.
    std::string path(exe, (size_t)length);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}
