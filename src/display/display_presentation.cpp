// Without a GPU, Mesa draws SDL's OpenGL renderer with llvmpipe. Its X11
// path writes out of bounds when the window is destroyed under it (a tile
// cleared into the display target made for the 0x0 size of the window that
// is gone), so the program can crash as the desktop ends instead of ending
// with its message. SDL's own software path puts the picture with XShm, and
// a destroyed window is only an X error, which start-up handles. With a GPU
// the OpenGL path stays: it scales on the GPU and waits for the refresh.
#include "display/display_presentation.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

bool display_paced_flips = false;

bool display_software_presentation_wanted(const char *video_driver, const char *x_display, bool gpu_render_node)
{
    bool x11 = (!video_driver || !*video_driver || strcmp(video_driver, "x11") == 0) && x_display && *x_display;
    return x11 && !gpu_render_node;
}

bool display_gpu_render_node(void)
{
    DIR *dri = opendir("/dev/dri");
    if (!dri)
        return false;
    bool found = false;
    while (struct dirent *entry = readdir(dri)) {
        if (strncmp(entry->d_name, "renderD", 7) != 0)
            continue;
        int fd = open((std::string("/dev/dri/") + entry->d_name).c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            found = true;
            break;
        }
    }
    closedir(dri);
    return found;
}

void display_choose_presentation(void)
{
    if (!display_software_presentation_wanted(getenv("SDL_VIDEODRIVER"), getenv("DISPLAY"), display_gpu_render_node()))
        return;
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    display_paced_flips = strcmp(getenv("SDL_RENDER_DRIVER"), "software") == 0;
}

void display_pace_flip(void)
{
    using clock = std::chrono::steady_clock;
    static clock::time_point next_flip;
    if (!display_paced_flips)
        return;
    clock::time_point now = clock::now();
    if (next_flip > now)
        std::this_thread::sleep_until(next_flip);
    next_flip = std::max(next_flip, now) + std::chrono::microseconds(1000000 / DISPLAY_PACED_HZ);
}
