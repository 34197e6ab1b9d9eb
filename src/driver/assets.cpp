// The asset catalogue: every picture loaded once, in a fixed order (the star
// seeding draws from rand() between the sequence loads), before the first
// frame. A picture that fails to load stops start-up with a report naming
// every file that failed, so no scene ever draws from an empty handle.
#include "driver/assets.h"
#include "scenes/starfield.h"
#include "text/marker_font.h"

#include <SDL_image.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

// Fills the global picture handles through load_image, which turns a catalogue path into a system
// path, turns away directories and pipes, and leaves null where loading fails. Failures don't stop
// the pass: they gather in failed_pictures, which load_assets empties first and reads last to
// choose its result. Every step between therefore has to cope with null handles. Canvases are
// cleared and keys set only once the files are in, since both work on the loaded surfaces.
static const char *PICTURE_DIR = "GFX";
static std::vector<std::string> failed_pictures;  // "path: reason"

// Copies at most out_size - 1 characters and always ends the text, so out_size must be at least 1;
// a longer path is cut without notice. With 64 bytes, 63 characters fit.
void asset_path(const char *catalogue_path, char *out, int out_size)
{
    int i = 0;
    for (; catalogue_path[i] && i < out_size - 1; i++)
        out[i] = catalogue_path[i] == '\\' ? '/' : catalogue_path[i];
    out[i] = '\0';
}

// One line per file: GFX/god.png is loaded three times but is one file.
static void note_failure(const std::string &path, const char *reason)
{
    // The ": " is part of the comparison so that a path which merely begins another one doesn't
    // count as the same file. The first reason noted for a file is the one kept.
    for (const std::string &failure : failed_pictures)
        if (failure.compare(0, path.size() + 2, path + ": ") == 0)
            return;
    failed_pictures.push_back(path + ": " + reason);
}

// Why `path` cannot hold a picture, or null. The image loader would call a
// directory an unsupported format, and wait for ever on a named pipe that
// nobody writes to.
static const char *not_a_file(const char *path)
{
    struct stat st;
    // A path that stat can't reach gets null here too, so the loader tries it and its own error
    // text becomes the reported reason.
    if (stat(path, &st) != 0)
        return nullptr;
    if (S_ISDIR(st.st_mode))
        return "a directory, not a picture file";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe, not a picture file";
    return nullptr;
}

SDL_Surface *load_image(const char *catalogue_path)
{
    char path[256];
    asset_path(catalogue_path, path, sizeof path);
    if (const char *reason = not_a_file(path)) {
        note_failure(path, reason);
        return nullptr;
    }
    SDL_Surface *image = IMG_Load(path);
    if (!image)
        note_failure(path, IMG_GetError());
    return image;
}

// Numbers run from 0 without padding: "ruo" with a count of 13 asks for ruo0.png to ruo12.png. A
// frame that fails leaves null in its slot and the rest are still tried; `frames` must have room
// for `count` handles.
void load_frame_sequence(const char *stem, int count, SDL_Surface **frames)
{
    for (int i = 0; i < count; i++) {
        char name[64];
        snprintf(name, sizeof name, "GFX\\%s%d.png", stem, i);
        frames[i] = load_image(name);
    }
}

static void load_single_images(void)
{
    grid_font_image = load_image("GFX\\64font.png");
    // god.png is loaded separately for each of its three handles because two of them are wiped
    // afterwards; sharing one surface would blank wave_backdrop as well.
    wave_backdrop = load_image("GFX\\god.png");
    stamp_canvas = load_image("GFX\\god.png");
    starfield_backdrop = load_image("GFX\\ein.png");
    credit_portraits[1] = load_image("GFX\\tavi.png");
    credit_portraits[0] = load_image("GFX\\dron.png");
    credit_portraits[3] = load_image("GFX\\kelmot.png");
    credit_portraits[4] = load_image("GFX\\rustav.png");
    credit_portraits[2] = load_image("GFX\\lumbo.png");
    title_picture = load_image("GFX\\intro.png");
    scroller_logo = load_image("GFX\\logo.png");
    opening_logo = load_image("GFX\\logo2.png");
    bar_horizontal = load_image("GFX\\palkki1.png");
    bar_vertical = load_image("GFX\\palkki2.png");
    fade_picture = load_image("GFX\\pwnz.png");
    tunnel_frame_a = load_image("GFX\\tun1.png");
    tunnel_frame_b = load_image("GFX\\tun2.png");
    duck_mascot = load_image("GFX\\ankkuli.png");
    squirrel_mascot = load_image("GFX\\orava.png");
    grass_sprite = load_image("GFX\\ruohis.png");
    credits_roll = load_image("GFX\\credit.png");
    wave_canvas = load_image("GFX\\god.png");
}

static void clear_canvas(SDL_Surface *canvas)
{
    if (canvas)
        SDL_FillRect(canvas, nullptr, 0);
}

static void set_key(SDL_Surface *surface, Uint32 key)
{
    if (surface)
        SDL_SetColorKey(surface, SDL_SRCCOLORKEY, key);
}

// SDL takes a key as a pixel value in the surface's own format, so a picture saved in another
// format may need another number here. The two canvases, filled with 0 and keyed on 0, are wholly
// transparent until something is drawn on them.
static void set_colour_keys(void)
{
    set_key(wave_canvas, 0);
    set_key(stamp_canvas, 0);
    set_key(credits_roll, 0);
    set_key(grass_sprite, 133);
    set_key(title_picture, 0);
    set_key(bar_horizontal, 0);
    set_key(bar_vertical, 0);
    set_key(tunnel_frame_a, 0);
    set_key(tunnel_frame_b, 0);
    set_key(duck_mascot, 0);
    set_key(squirrel_mascot, 0);
    set_key(credit_portraits[1], 0);
    set_key(credit_portraits[2], 0);
    set_key(credit_portraits[3], 0);
    set_key(credit_portraits[0], 128);
    set_key(credit_portraits[4], 129);
}

static void load_label_font(void)
{
    char path[64];
    asset_path("GFX\\parafont.png", path, sizeof path);
    // font_load is handed the path itself, so the check and the failure note that load_image does
    // for other pictures are repeated here.
    if (const char *reason = not_a_file(path)) {
        note_failure(path, reason);
        return;
    }
    label_font = font_load(path);
    if (!label_font) {
        note_failure(path, IMG_GetError());
        return;
    }
    font_set_current(label_font);
}

static bool picture_dir_exists(void)
{
    struct stat st;
    return stat(PICTURE_DIR, &st) == 0 && S_ISDIR(st.st_mode);
}

static void report_failures(void)
{
    printf("Error!\n");
    // Without the directory no picture can load, so one line about it replaces a list of every
    // file.
    if (!picture_dir_exists()) {
        printf("The picture directory %s/ was not found in the working directory.\n", PICTURE_DIR);
        return;
    }
    // Counts files, not loads: a missing god.png adds 1, though three handles stay null.
    printf("%d picture file%s could not be loaded:\n", (int)failed_pictures.size(),
           failed_pictures.size() == 1 ? "" : "s");
    for (const std::string &failure : failed_pictures)
        printf("  %s\n", failure.c_str());
}

bool load_assets(void)
{
    failed_pictures.clear();
    light_sprite = create_light_sprite(15);
    load_frame_sequence("kei", WAVE_FRAME_COUNT, wave_frames);
    load_frame_sequence("moi", FINALE_FRAME_COUNT, finale_frames);
    for (int k = 0; k < STAR_COUNT; k++)
        reset_star(&stars[k], k + 1);
    load_frame_sequence("ruo", GRASS_FRAME_COUNT, grass_frames);
    load_single_images();
    clear_canvas(wave_canvas);
    clear_canvas(stamp_canvas);
    set_colour_keys();
    // An alpha of 99 out of 255 blends the canvas at about 39 percent. With SDL_RLEACCEL the
    // surface may be held encoded after a blit, so its pixels must be locked before direct access.
    if (wave_canvas)
        SDL_SetAlpha(wave_canvas, SDL_SRCALPHA | SDL_RLEACCEL, 99);
    load_label_font();
    set_key(grid_font_image, 0);
    // Tested only after every load, the label font included, so one run reports all the bad files
    // together.
    if (failed_pictures.empty())
        return true;
    report_failures();
    return false;
}
