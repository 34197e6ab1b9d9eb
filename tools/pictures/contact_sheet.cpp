// Looking at the set: a contact sheet of every picture as a named
// thumbnail (keyed pixels on a grey chequer), and mock frames of a few
// scenes composed the way the demo composes them, on a 16-bit screen.
#include "catalogue.h"
#include "lettering.h"
#include "pictures.h"
#include "png_out.h"
#include "assets/asset_catalogue.h"
#include "assets/asset_handles.h"
#include "scenes/credits_roll.h"
#include "text/grid_font.h"
#include "text/marker_font.h"
#include <SDL.h>
#include <SDL_image.h>
#include <cmath>
#include <cstdio>

enum { THUMB_W = 160, THUMB_H = 100, LABEL_H = 16, SHEET_COLUMNS = 8 };

static SDL_Surface *load_picture(const char *dir, const std::string &name)
{
    std::string path = std::string(dir) + "/" + name;
    SDL_Surface *s = IMG_Load(path.c_str());
    if (!s)
        fprintf(stderr, "kivurel_pictures: cannot load %s: %s\n", path.c_str(), IMG_GetError());
    return s;
}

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
    if (key >= 0 && raw == uint32_t(key))
        return ((sx / 6 + sy / 6) & 1) ? color_rgb(90, 90, 96) : color_rgb(60, 60, 66);
    uint8_t r, g, b;
    SDL_GetRGB(raw, s->format, &r, &g, &b);
    return color_rgb(r, g, b);
}

static void paste_thumbnail(Picture &sheet, SDL_Surface *s, int key, int ox, int oy)
{
    float scale = std::min(float(THUMB_W) / s->w, float(THUMB_H) / s->h);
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
            failures++;
            continue;
        }
        int key = entries[i].key;
        if (entries[i].kind == PICTURE_LABEL_FONT) {  // a marker font's key is its bottom-left pixel
            SDL_LockSurface(s);
            key = int(raw_pixel(s, 0, s->h - 1));
            SDL_UnlockSurface(s);
        }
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

// --- mock scene frames --------------------------------------------------------

// The catalogue's file for `handle` (any frame of a sequence), keyed as the
// demo keys it; `file` receives its name.
static SDL_Surface *load_asset(const char *dir, SDL_Surface **handle, std::string *file = nullptr)
{
    int frame = 0;
    const CatalogueRow *row = catalogue_row_of(handle, &frame);
    char name[64];
    catalogue_file_name(*row, frame, name, sizeof name);
    if (file)
        *file = name;
    SDL_Surface *s = load_picture(dir, name);
    if (s && row->key != NO_KEY)
        SDL_SetColorKey(s, SDL_SRCCOLORKEY, uint32_t(row->key));
    return s;
}

static void blit_at(SDL_Surface *src, SDL_Surface *dst, int x, int y)
{
    if (!src)
        return;
    SDL_Rect r = {Sint16(x), Sint16(y), 0, 0};
    SDL_UpperBlit(src, nullptr, dst, &r);
}

static bool save_screen(SDL_Surface *screen, const char *dir, const char *name)
{
    Picture pic;
    picture_init(pic, name, screen->w, screen->h, FORMAT_TRUECOLOR, -1);
    SDL_LockSurface(screen);
    for (int y = 0; y < screen->h; y++)
        for (int x = 0; x < screen->w; x++) {
            uint8_t r, g, b;
            SDL_GetRGB(raw_pixel(screen, x, y), screen->format, &r, &g, &b);
            pic.px[size_t(y) * pic.w + x] = pack_rgb(color_rgb(r, g, b));
        }
    SDL_UnlockSurface(screen);
    std::string error;
    if (!png_write_picture(pic, dir, error)) {
        fprintf(stderr, "kivurel_pictures: %s\n", error.c_str());
        return false;
    }
    printf("%s/%s\n", dir, name);
    return true;
}

static void mock_credits(SDL_Surface *screen, const char *dir, const char *out)
{
    SDL_Surface *bar_v = load_asset(dir, &bar_vertical), *bar_h = load_asset(dir, &bar_horizontal);
    std::string font_path = std::string(dir) + "/" + catalogue_row_of_kind(PICTURE_LABEL_FONT)->name;
    MarkerFont *font = font_load(font_path.c_str());
    for (int i = 0; i < CREDIT_COUNT; i++) {
        SDL_FillRect(screen, nullptr, 0);
        blit_at(bar_v, screen, CREDITS_VBAR_X, 0);
        blit_at(bar_h, screen, CREDITS_HBAR_REST_X, CREDITS_HBAR_Y);
        SDL_Surface *portrait = load_asset(dir, &credit_portraits[i]);
        blit_at(portrait, screen, 0, CREDIT_ROWS[i].portrait_y);
        if (font)
            font_printf(screen, font, CREDITS_LABEL_X, CREDITS_LABEL_Y, CREDIT_ROWS[i].label);
        char name[32];
        snprintf(name, sizeof name, "mock_credits%d.png", i);
        save_screen(screen, out, name);
        SDL_FreeSurface(portrait);
    }
}

static void mock_tunnel(SDL_Surface *screen, const char *dir, const char *out)
{
    SDL_Surface *tunnels[2] = {load_asset(dir, &tunnel_frame_a), load_asset(dir, &tunnel_frame_b)};
    SDL_Surface *mascots[2] = {load_asset(dir, &duck_mascot), load_asset(dir, &squirrel_mascot)};
    SDL_Surface *grass = load_asset(dir, &grass_sprite);
    for (int i = 0; i < 2; i++) {
        SDL_FillRect(screen, nullptr, 0);
        blit_at(tunnels[i], screen, 0, 0);
        blit_at(mascots[i], screen, 160 + 40 * i, 100 + 40 * i);
        save_screen(screen, out, i == 0 ? "mock_tunnel_duck.png" : "mock_tunnel_squirrel.png");
    }
    SDL_FillRect(screen, nullptr, 0);
    blit_at(tunnels[0], screen, 0, 0);
    blit_at(grass, screen, 0, 70);
    blit_at(grass, screen, 100, 70);
    for (int i = 0; i < 15; i++)
        blit_at(grass, screen, (i * 97) % 400 + 10 * i, (i * 61) % 400 + 10 * i);
    save_screen(screen, out, "mock_grass.png");
}

static void mock_waves(SDL_Surface *screen, const char *dir, const char *out)
{
    SDL_Surface *backdrop = load_asset(dir, &wave_backdrop);
    SDL_Surface *canvas = load_asset(dir, &wave_canvas);
    SDL_Surface *frame = load_asset(dir, &wave_frames[20]);
    if (!backdrop || !canvas || !frame)
        return;
    SDL_FillRect(canvas, nullptr, 0);
    SDL_SetColorKey(canvas, SDL_SRCCOLORKEY, 0);
    SDL_SetAlpha(canvas, SDL_SRCALPHA | SDL_RLEACCEL, 99);
    blit_at(backdrop, screen, 0, 0);
    blit_at(frame, canvas, 0, 0);
    for (int i = -1; i <= 5; i++) {
        SDL_Rect src = {220, 115, 200, 170};
        SDL_Rect dst = {Sint16(100 * i), Sint16(50 * std::sin(i + 1.0) + 100), 0, 0};
        SDL_UpperBlit(canvas, &src, screen, &dst);
    }
    save_screen(screen, out, "mock_waves.png");
}

static void mock_scroller(SDL_Surface *screen, const char *dir, const char *out)
{
    grid_font_image = load_asset(dir, &grid_font_image);
    SDL_Surface *logo = load_asset(dir, &scroller_logo);
    SDL_FillRect(screen, nullptr, 0);
    draw_grid_text(-5, 131, "today i have been smoking a lot and i ha", screen);
    draw_grid_text(-5, 163, "y too. it's 0:53 on my windows98 clock(e", screen);
    draw_grid_text(-5, 195, "velmo demogroup presents:        the c64", screen);
    draw_grid_text(-5, 227, "its kelmot taking the keyboard. fuckin l", screen);
    draw_grid_text(-5, 249, "seems that lately some people have been ", screen);
    blit_at(logo, screen, 0, 0);
    blit_at(logo, screen, 0, 272);
    save_screen(screen, out, "mock_scroller.png");
    SDL_FillRect(screen, nullptr, 0);
    SDL_Surface *finale = load_asset(dir, &finale_frames[10]);
    SDL_Surface *roll = load_asset(dir, &credits_roll);
    blit_at(finale, screen, 0, 0);
    blit_at(roll, screen, 0, -120);
    save_screen(screen, out, "mock_endroll.png");
    SDL_FillRect(screen, nullptr, 0);
    draw_grid_text(224, 196, "GORVEX SUXXX", screen);
    save_screen(screen, out, "mock_closing.png");
}

// Full-screen pictures as the 16-bit screen shows them, the opening logo
// centred as its scene rests it.
static void mock_full_screen(SDL_Surface *screen, const char *dir, const char *out)
{
    SDL_Surface **const shown[] = {&starfield_backdrop, &fade_picture, &grass_frames[4], &grass_frames[12],
                                   &opening_logo};
    for (SDL_Surface **handle : shown) {
        std::string name;
        SDL_Surface *s = load_asset(dir, handle, &name);
        SDL_FillRect(screen, nullptr, 0);
        blit_at(s, screen, 0, s ? (screen->h - s->h) / 2 : 0);
        save_screen(screen, out, ("mock_screen_" + name).c_str());
        if (s)
            SDL_FreeSurface(s);
    }
}

int mock_scenes_main(const char *gfx_dir, const char *out_dir)
{
    SDL_Surface *screen = SDL_CreateRGBSurface(0, 640, 400, 16, 0xF800, 0x07E0, 0x001F, 0);
    if (!screen) {
        fprintf(stderr, "kivurel_pictures: cannot make a screen: %s\n", SDL_GetError());
        return 1;
    }
    mock_credits(screen, gfx_dir, out_dir);
    mock_tunnel(screen, gfx_dir, out_dir);
    mock_waves(screen, gfx_dir, out_dir);
    mock_scroller(screen, gfx_dir, out_dir);
    mock_full_screen(screen, gfx_dir, out_dir);
    return 0;
}
