// Looking at the set: a contact sheet of every picture as a named
// thumbnail (keyed pixels on a grey chequer). The scenes as the demo draws
// them are the capture's contact sheet (kivurel_capture --contact-sheet).
#include "catalogue.h"
#include "lettering.h"
#include "pictures.h"
#include "png_out.h"
#include "assets/asset_catalogue.h"
#include "assets/asset_handles.h"
#include <SDL.h>
#include <SDL_image.h>
#include <cstdio>

// Each cell is a thumbnail box above a 16-pixel label strip. The 8 added to both cell steps and
// the 4 added to ox and oy leave a 4-pixel margin on every side.
enum { THUMB_W = 160, THUMB_H = 100, LABEL_H = 16, SHEET_COLUMNS = 8 };

// Returns null after reporting the failure; otherwise the caller owns the surface and must free
// it.
static SDL_Surface *load_picture(const char *dir, const std::string &name)
{
    std::string path = std::string(dir) + "/" + name;
    SDL_Surface *s = IMG_Load(path.c_str());
    if (!s)
        fprintf(stderr, "kivurel_pictures: cannot load %s: %s\n", path.c_str(), IMG_GetError());
    return s;
}

// Returns the pixel as stored, which is a palette index in an 8-bit surface. Coordinates are not
// checked, and callers hold the surface lock while reading.
static uint32_t raw_pixel(SDL_Surface *s, int x, int y)
{
    const uint8_t *p = static_cast<const uint8_t *>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: return p[0];
    case 2: return *reinterpret_cast<const uint16_t *>(p);
    case 3: return SDL_BYTEORDER == SDL_LIL_ENDIAN ? p[0] | p[1] << 8 | p[2] << 16 : p[2] | p[1] << 8 | p[0] << 16;
    default: return *reinterpret_cast<const uint32_t *>(p);
    }
}

// Colour of a source pixel, or the chequer where the key hides it.
static Color shown_color(SDL_Surface *s, int x, int y, int key, int sx, int sy)
{
    uint32_t raw = raw_pixel(s, x, y);
    // The key is compared with the stored value, not the decoded colour; a negative key means
    // none. sx and sy are thumbnail positions, so the chequer squares stay 6 pixels wide at any
    // scale.
    if (key >= 0 && raw == uint32_t(key))
        return ((sx / 6 + sy / 6) & 1) ? color_rgb(90, 90, 96) : color_rgb(60, 60, 66);
    uint8_t r, g, b;
    SDL_GetRGB(raw, s->format, &r, &g, &b);
    return color_rgb(r, g, b);
}

// Fits the picture into the box with its proportions kept and centres it. A 640x400 source gets
// scale 0.25, so each thumbnail pixel averages 4x4 source pixels; a 32x32 one gets 3.125 and
// becomes 100x100, set 30 pixels in.
static void paste_thumbnail(Picture &sheet, SDL_Surface *s, int key, int ox, int oy)
{
    float scale = std::min(float(THUMB_W) / s->w, float(THUMB_H) / s->h);
    // At least one pixel each way: a 2000x4 strip has scale 0.08, and its height of 0.32 would
    // otherwise truncate to nothing.
    int tw = std::max(1, int(s->w * scale)), th = std::max(1, int(s->h * scale));
    int dx = ox + (THUMB_W - tw) / 2, dy = oy + (THUMB_H - th) / 2;
    SDL_LockSurface(s);
    for (int y = 0; y < th; y++) {
        for (int x = 0; x < tw; x++) {
            Color sum = {0, 0, 0};
            int n = 0;
            for (int sy = int(y / scale); sy < int((y + 1) / scale) && sy < s->h; sy++)
                for (int sx = int(x / scale); sx < int((x + 1) / scale) && sx < s->w; sx++, n++)
                    sum = color_add(sum, shown_color(s, sx, sy, key, x, y));
            // At scale 3.125 the first column spans int(0) to int(0.32), an empty range, so
            // without this step the division by n would fail.
            if (n == 0) {  // enlarged: the nearest source pixel
                sum = shown_color(s, std::min(s->w - 1, int(x / scale)), std::min(s->h - 1, int(y / scale)), key, x, y);
                n = 1;
            }
            sheet.px[size_t(dy + y) * sheet.w + dx + x] = pack_rgb(color_scale(sum, 1.0f / n));
        }
    }
    SDL_UnlockSurface(s);
}

int contact_sheet_main(const char *gfx_dir, const char *out_path)
{
    std::vector<CatalogueEntry> entries = catalogue_entries();
    // Rounds up, so 9 entries take 2 rows.
    int rows = (int(entries.size()) + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
    Picture sheet;
    picture_init(sheet, "sheet", SHEET_COLUMNS * (THUMB_W + 8), rows * (THUMB_H + LABEL_H + 8), FORMAT_TRUECOLOR, -1);
    std::fill(sheet.px.begin(), sheet.px.end(), 0xFF141418u);
    cairo_t *cr = canvas_cairo(sheet);
    lettering_select(cr, FONT_SANS, 11);
    int failures = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        int ox = int(i % SHEET_COLUMNS) * (THUMB_W + 8) + 4, oy = int(i / SHEET_COLUMNS) * (THUMB_H + LABEL_H + 8) + 4;
        SDL_Surface *s = load_picture(gfx_dir, entries[i].name);
        if (!s) {
            // The cell stays empty and the sheet is still written, but the exit code becomes 1.
            failures++;
            continue;
        }
        int key = entries[i].key;
        if (entries[i].kind == PICTURE_LABEL_FONT) {  // a marker font's key is its bottom-left pixel
            SDL_LockSurface(s);
            key = int(raw_pixel(s, 0, s->h - 1));
            SDL_UnlockSurface(s);
        }
        // paste_thumbnail writes to the pixels directly. The flush completes cairo's pending
        // drawing first, and the dirty mark afterwards makes cairo take up the changed pixels
        // before it draws the label.
        cairo_surface_flush(cairo_get_target(cr));
        paste_thumbnail(sheet, s, key, ox, oy);
        cairo_surface_mark_dirty(cairo_get_target(cr));
        char label[96];
        snprintf(label, sizeof label, "%s %dx%d %dbpp", entries[i].name.c_str(), s->w, s->h, s->format->BitsPerPixel);
        cairo_move_to(cr, ox, oy + THUMB_H + 12);
        set_color(cr, color_rgb(220, 220, 230));
        cairo_show_text(cr, label);
        SDL_FreeSurface(s);
    }
    canvas_done(cr);
    std::string dir = out_path, name = out_path;
    size_t slash = dir.rfind('/');
    // "out/sheet.png" splits into "out" and "sheet.png"; a bare "sheet.png" goes to the current
    // directory.
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    sheet.name = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string error;
    if (!png_write_picture(sheet, dir, error)) {
        fprintf(stderr, "kivurel_pictures: %s\n", error.c_str());
        return 1;
    }
    printf("Contact sheet of %d pictures written to %s\n", int(entries.size()) - failures, out_path);
    return failures ? 1 : 0;
}
