// The tools' one PNG writer (libpng): 8 bits a channel and nothing that
// changes from run to run (no time stamp), so the same picture always gives
// the same bytes. The picture generator and the capture's stills both write
// through it; each writes to a temporary name and renames it when done.
#pragma once
#include <png.h>
#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    int width, height;               // pixels
    int color_type;                  // PNG_COLOR_TYPE_RGB or PNG_COLOR_TYPE_PALETTE
    std::vector<png_color> palette;  // a paletted image's colours, by index
    const uint8_t *rows;             // top to bottom, no padding: 3 bytes a pixel (RGB) or 1 (an index)
};

// Writes `image` to `path`, creating or emptying it; a paletted image is
// written unfiltered. Returns false with the reason in `error` after a
// failure of libpng or of the disk (a full disk shows at the flush or the
// close, which are checked too).
bool png_file_write(const std::string &path, const PngImage &image, std::string *error);
