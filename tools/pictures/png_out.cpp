/*
 * Converts a finished picture to PNG data and puts it in place under its final name. Both formats
 * first flatten the pixels into opaque colours plus a flag for whether each one shows. Paletted
 * pictures then go through libimagequant and have their palette renumbered around the key index,
 * while truecolour ones are copied as RGB triples. The data is written to a temporary file that is
 * renamed only when complete, so a failed write leaves an earlier picture untouched.
 */
#include "png_out.h"
#include "common/png_file.h"
#include <cstdio>
#include <libimagequant.h>
#include <unistd.h>

struct Rgb8 {
    uint8_t r, g, b;
};

// Opaque colour of one pixel and whether it shows, after flattening the
// partly covered edge pixels of keyed pictures onto the matte.
static bool resolve_pixel(const Picture &pic, uint32_t p, Rgb8 &out)
{
    int a = int(p >> 24);
    bool keyed = pic.key >= 0;
    // Only keyed pictures hide pixels; without a key even a fully transparent pixel shows, as
    // plain matte.
    if (keyed && a < pic.opaque_from)
        return false;
    int inv = 255 - a;
    int mr = (pic.matte >> 16) & 255, mg = (pic.matte >> 8) & 255, mb = pic.matte & 255;
    // The colour is already multiplied by its alpha, so only the matte is scaled; adding 127
    // rounds to nearest. Alpha 128, red 100 and matte red 26 give 100 + 13 = 113.
    out.r = uint8_t(((p >> 16) & 255) + (mr * inv + 127) / 255);
    out.g = uint8_t(((p >> 8) & 255) + (mg * inv + 127) / 255);
    out.b = uint8_t((p & 255) + (mb * inv + 127) / 255);
    return true;
}

static void flatten(const Picture &pic, std::vector<Rgb8> &rgb, std::vector<uint8_t> &shows)
{
    size_t n = pic.px.size();
    rgb.resize(n);
    shows.resize(n);
    for (size_t i = 0; i < n; i++) {
        shows[i] = resolve_pixel(pic, pic.px[i], rgb[i]);
        if (!shows[i])
            rgb[i] = Rgb8{0, 0, 0};
        else if (pic.format == FORMAT_TRUECOLOR && pic.key == 0 && rgb[i].r == 0 && rgb[i].g == 0 && rgb[i].b == 0)
            rgb[i].b = 1;  // a shown pixel must never equal the key
    }
}

// Rows hold one index byte per pixel for a palette picture and three bytes for RGB, whose palette
// stays empty.
struct PngData {
    int color_type;
    std::vector<uint8_t> rows;   // packed rows
    std::vector<png_color> palette;
};

// Compares squared RGB distances; on a tie the earlier entry wins. The largest possible distance,
// 195075, is below the starting value, so the first candidate is always accepted.
static int nearest_opaque(const liq_palette *pal, int transparent_entry, liq_color c)
{
    int best = -1, best_d = 1 << 30;
    for (int i = 0; i < int(pal->count); i++) {
        if (i == transparent_entry)
            continue;
        int dr = pal->entries[i].r - c.r, dg = pal->entries[i].g - c.g, db = pal->entries[i].b - c.b;
        int d = dr * dr + dg * dg + db * db;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// Palette slot of each liq entry: the key slot is kept for transparency.
static std::vector<int> palette_slots(const liq_palette *pal, int key, int &transparent_entry)
{
    transparent_entry = -1;
    for (int i = 0; i < int(pal->count); i++)
        if (key >= 0 && pal->entries[i].a == 0 && transparent_entry < 0)
            transparent_entry = i;
    // Opaque entries are numbered in order, stepping over the key. With key 0 and entry 1 of 3
    // transparent, the slots are 1, 0, 2. Without a key the numbering is unchanged.
    std::vector<int> slot(pal->count, 0);
    int next = 0;
    for (int i = 0; i < int(pal->count); i++) {
        if (i == transparent_entry) {
            slot[i] = key;
            continue;
        }
        if (next == key)
            next++;
        slot[i] = next++;
    }
    return slot;
}

static bool quantize(const Picture &pic, PngData &out, std::string &error)
{
    std::vector<Rgb8> rgb;
    std::vector<uint8_t> shows;
    flatten(pic, rgb, shows);
    size_t n = rgb.size();
    std::vector<liq_color> rgba(n);
    for (size_t i = 0; i < n; i++)
        rgba[i] = shows[i] ? liq_color{rgb[i].r, rgb[i].g, rgb[i].b, 255} : liq_color{0, 0, 0, 0};
    liq_attr *attr = liq_attr_create();
    // A keyed picture gets one colour fewer: 255 opaque entries plus the skipped key index just
    // fill slots 0 to 255, the range of a byte.
    liq_set_max_colors(attr, pic.key >= 0 ? 255 : 256);
    liq_set_speed(attr, pic.quantize_speed);
    liq_set_min_posterization(attr, 2);  // the screen keeps 5-6 bits per channel: dither for that
    liq_image *image = liq_image_create_rgba(attr, rgba.data(), pic.w, pic.h, 0);
    liq_result *result = nullptr;
    if (!image || liq_image_quantize(image, attr, &result) != LIQ_OK) {
        error = "quantization failed";
        if (image)
            liq_image_destroy(image);
        liq_attr_destroy(attr);
        return false;
    }
    liq_set_dithering_level(result, 1.0f);
    std::vector<uint8_t> indices(n);
    liq_write_remapped_image(result, image, indices.data(), n);
    // Read after the remapping, which may still adjust the palette. It belongs to `result`, so
    // that must live until the rows are filled.
    const liq_palette *pal = liq_get_palette(result);
    int transparent_entry;
    std::vector<int> slot = palette_slots(pal, pic.key, transparent_entry);
    out.color_type = PNG_COLOR_TYPE_PALETTE;
    out.palette.assign(256, png_color{0, 0, 0});
    for (int i = 0; i < int(pal->count); i++)
        if (i != transparent_entry)
            out.palette[slot[i]] = png_color{pal->entries[i].r, pal->entries[i].g, pal->entries[i].b};
    out.rows.resize(n);
    for (size_t i = 0; i < n; i++) {
        int entry = indices[i];
        // The flag from flatten decides, not the quantizer's choice, so hidden pixels get the key
        // whatever entry they were mapped to.
        if (pic.key >= 0 && !shows[i]) {
            out.rows[i] = uint8_t(pic.key);
            continue;
        }
        // A shown pixel mapped to the transparent entry would vanish on screen, so it takes the
        // closest opaque colour.
        if (entry == transparent_entry)
            entry = nearest_opaque(pal, transparent_entry, rgba[i]);
        out.rows[i] = uint8_t(slot[entry]);
    }
    liq_result_destroy(result);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    return true;
}

static void truecolor(const Picture &pic, PngData &out)
{
    std::vector<Rgb8> rgb;
    std::vector<uint8_t> shows;
    flatten(pic, rgb, shows);
    out.color_type = PNG_COLOR_TYPE_RGB;
    out.rows.resize(rgb.size() * 3);
    for (size_t i = 0; i < rgb.size(); i++) {
        out.rows[i * 3] = rgb[i].r;
        out.rows[i * 3 + 1] = rgb[i].g;
        out.rows[i * 3 + 2] = rgb[i].b;
    }
}

bool png_write_picture(const Picture &pic, const std::string &dir, std::string &error)
{
    PngData data;
    if (pic.format == FORMAT_PALETTED) {
        if (!quantize(pic, data, error))
            return false;
    } else {
        truecolor(pic, data);
    }
    std::string final_path = dir + "/" + pic.name;
    // The temporary file sits in the same directory because rename replaces a file atomically only
    // within one file system.
    std::string temp_path = dir + "/." + pic.name + ".tmp";
    if (!png_file_write(temp_path, {pic.w, pic.h, data.color_type, data.palette, data.rows.data()}, &error)) {
        error = "cannot write " + final_path + ": " + error;
        unlink(temp_path.c_str());
        return false;
    }
    if (rename(temp_path.c_str(), final_path.c_str()) != 0) {
        unlink(temp_path.c_str());
        error = "cannot rename " + temp_path + " to " + final_path;
        return false;
    }
    return true;
}
