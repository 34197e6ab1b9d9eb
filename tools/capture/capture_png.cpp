// Stills and the contact sheet as PNG files: through a temporary file that
// is renamed at the end, removed on failure or when the run is stopped.
#include "capture.h"
#include "common/png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

bool capture_write_png(const CaptureImage &image, const std::string &path)
{
    std::string temp = temp_path_for(path, "png");
    temp_add(temp);
    std::string error;
    bool written = png_file_write(temp, {image.width, image.height, PNG_COLOR_TYPE_RGB, {}, image.rgb.data()}, &error);
    if (!written)
        capture_error("cannot write %s: %s", path.c_str(), error.c_str());
    if (written && rename(temp.c_str(), path.c_str()) != 0) {
        capture_error("cannot write %s: %s", path.c_str(), strerror(errno));
        written = false;
    }
    if (!written)
        unlink(temp.c_str());
    temp_keep(temp);
    return written;
}
