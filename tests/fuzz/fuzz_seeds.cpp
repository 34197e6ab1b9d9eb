// Writes the fuzzers' starting inputs: marker font images in the font
// fuzzer's format (a small hand-made font, and the top-left corner of the
// demo's own label font), and two short MP3s made with LAME.
//
//   kivurel_fuzz_seeds OUT_DIR DATA_DIR
#include <SDL.h>
#include <SDL_image.h>
#include "test_mp3.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

static bool write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// The font fuzzer's header for a w x h image of `depth_code` (0-3), then the
// position bytes, the height, the text length; the text goes at the end.
static std::vector<uint8_t> font_header(int w, int h, int depth_code, int text_length)
{
    return {(uint8_t)((w - 1) & 255), (uint8_t)((w - 1) >> 8), (uint8_t)(h - 1), (uint8_t)depth_code,
            3, 0, 2, 0, 40, 0, (uint8_t)text_length};
}

// A 40x8 16-bit font: marker row black with five glyph runs of odd widths,
// glyph pictures striped, transparent colour white at the bottom left.
static std::vector<uint8_t> small_font(void)
{
    const std::string text = "!\"# $%  !";
    std::vector<uint8_t> seed = font_header(40, 8, 1, (int)text.size());
    const int runs[][2] = {{1, 4}, {6, 13}, {14, 15}, {20, 29}, {31, 39}};
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 40; x++) {
            uint16_t v = 0xFFFF;
            if (y == 0) {
                v = 0;
                for (const auto &run : runs)
                    if (x >= run[0] && x < run[1])
                        v = 0x07E0;
            } else if (y < 7 && (x + y) % 3 == 0) {
                v = 0xF800;
            }
            seed.push_back((uint8_t)(v & 255));
            seed.push_back((uint8_t)(v >> 8));
        }
    seed.insert(seed.end(), text.begin(), text.end());
    return seed;
}

// The top-left corner of the real label font, as 32-bit pixels.
static std::vector<uint8_t> real_font(const std::string &data_dir)
{
    SDL_Surface *loaded = IMG_Load((data_dir + "/GFX/parafont.png").c_str());
    if (!loaded)
        return {};
    SDL_PixelFormat format = {};
    format.BitsPerPixel = 32;
    format.BytesPerPixel = 4;
    format.Rmask = 0xFF0000, format.Gmask = 0x00FF00, format.Bmask = 0x0000FF;
    format.Rshift = 16, format.Gshift = 8, format.Bshift = 0;
    format.Ashift = 24, format.Aloss = 8;
    format.alpha = 255;
    SDL_Surface *image = SDL_ConvertSurface(loaded, &format, SDL_SWSURFACE);
    SDL_FreeSurface(loaded);
    if (!image)
        return {};
    const int w = std::min(image->w, 512), h = std::min(image->h, 64);
    const std::string text = "Musiikki: KIVUREL";
    std::vector<uint8_t> seed = font_header(w, h, 3, (int)text.size());
    for (int y = 0; y < h; y++) {
        const uint8_t *row = (const uint8_t *)image->pixels + y * image->pitch;
        seed.insert(seed.end(), row, row + w * 4);
    }
    seed.insert(seed.end(), text.begin(), text.end());
    SDL_FreeSurface(image);
    return seed;
}

// A quarter of a second of a falling tone.
static std::vector<unsigned char> tone_mp3(int rate, int channels, int kbps)
{
    const int frames = rate / 4;
    std::vector<float> left(frames), right(frames);
    for (int i = 0; i < frames; i++) {
        double t = (double)i / rate;
        left[i] = (float)(0.6 * sin(2 * M_PI * (660 - 400 * t) * t));
        right[i] = (float)(0.4 * sin(2 * M_PI * 220 * t));
    }
    return test_mp3(left, right, channels, rate, kbps);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s OUT_DIR DATA_DIR\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    std::vector<uint8_t> real = real_font(argv[2]);
    bool ok = write_file(out + "/marker_font/small.font", small_font()) &&
              (real.empty() || write_file(out + "/marker_font/label.font", real)) &&
              write_file(out + "/sound_stream/mono22050.mp3", tone_mp3(22050, 1, 32)) &&
              write_file(out + "/sound_stream/stereo44100.mp3", tone_mp3(44100, 2, 64));
    if (!ok) {
        fprintf(stderr, "%s: cannot write the seeds under %s\n", argv[0], out.c_str());
        return 1;
    }
    printf("seeds written%s\n", real.empty() ? " (no label font found in the data directory)" : "");
    return 0;
}
