#include "common/png_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// libpng's errors: the message, with the system's reason where there is
// one, kept for the caller; then back to the setjmp in write_rows.
static void png_failed(png_structp png, png_const_charp message)
{
    std::string *reason = (std::string *)png_get_error_ptr(png);
    *reason = message;
    if (errno != 0)
        *reason += std::string(" (") + strerror(errno) + ")";
    png_longjmp(png, 1);
}

// The picture into an open file. False after a libpng error.
static bool write_rows(FILE *file, const PngImage &image, std::string *reason)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, reason, png_failed, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *reason = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, image.color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.color_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, image.palette.data(), (int)image.palette.size());
        png_set_filter(png, 0, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    size_t stride = (size_t)image.width * (image.color_type == PNG_COLOR_TYPE_PALETTE ? 1 : 3);
    for (int y = 0; y < image.height; y++)
        png_write_row(png, image.rows + stride * y);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool png_file_write(const std::string &path, const PngImage &image, std::string *error)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) {
        *error = strerror(errno);
        return false;
    }
    std::string reason;
    errno = 0;
    bool written = write_rows(file, image, &reason);
    // fflush and fclose report a full disk that the buffered writes hid.
    if (written && (fflush(file) != 0 || ferror(file))) {
        reason = strerror(errno);
        written = false;
    }
    if (fclose(file) != 0 && written) {
        reason = strerror(errno);
        written = false;
    }
    if (!written)
        *error = reason;
    return written;
}
