// PNG output with libpng: 8-bit RGB, no time stamp, so the same picture
// gives the same bytes.
#include "capture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <unistd.h>

static void png_fail(png_structp png, png_const_charp message)
{
    if (errno != 0)
        capture_error("cannot write PNG: %s (%s)", message, strerror(errno));
    else
        capture_error("cannot write PNG: %s", message);
    png_longjmp(png, 1);
}

// The picture into an open file. False after a libpng error.
static bool png_write_rows(const CaptureImage &image, FILE *file)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; y++)
        png_write_row(png, image.rgb.data() + (size_t)y * image.width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool capture_write_png(const CaptureImage &image, const std::string &path)
{
    std::string temp = temp_path_for(path, "png");
    FILE *file = fopen(temp.c_str(), "wb");
    if (!file) {
        capture_error("cannot write %s: %s", path.c_str(), strerror(errno));
        return false;
    }
    temp_add(temp);
    errno = 0;
    bool written = png_write_rows(image, file);
    // fflush and fclose report a full disk that the buffered writes hid.
    if (fflush(file) != 0 || ferror(file)) {
        if (written)
            capture_error("cannot write %s: %s", path.c_str(), strerror(errno));
        written = false;
    }
    if (fclose(file) != 0 && written) {
        capture_error("cannot write %s: %s", path.c_str(), strerror(errno));
        written = false;
    }
    if (written && rename(temp.c_str(), path.c_str()) != 0) {
        capture_error("cannot write %s: %s", path.c_str(), strerror(errno));
        written = false;
    }
    if (!written)
        unlink(temp.c_str());
    temp_keep(temp);
    return written;
}
