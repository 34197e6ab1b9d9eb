// Writing a finished picture as a PNG file, atomically.
#pragma once
#include "canvas.h"
#include <string>

// Writes `pic` into `dir` under its name: paletted pictures are quantized
// and dithered with libimagequant, keyed ones get their key index for every
// transparent pixel and for no other. Returns false and fills `error` on
// failure.
bool png_write_picture(const Picture &pic, const std::string &dir, std::string &error);
