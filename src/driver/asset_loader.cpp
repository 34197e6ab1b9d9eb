// Loading the asset catalogue: every picture loaded once, in the
// catalogue's order (the star seeding draws from rand() between the
// sequence loads), before the first frame. A picture that fails to load
// stops start-up with a report naming every file that failed, so no scene
// ever draws from an empty handle.
#include "driver/asset_loader.h"
#include "assets/asset_catalogue.h"
#include "assets/asset_handles.h"
#include "driver/picture_queue.h"
#include "scenes/starfield.h"
#include "text/marker_font.h"

#include <SDL_image.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

static const char *PICTURE_DIR = "GFX";
static std::vector<std::string> failed_pictures;  // "path: reason"

// One line per file: GFX/god.png is loaded three times but is one file.
static void note_failure(const std::string &path, const char *reason)
{
    for (const std::string &failure : failed_pictures)
        if (failure.compare(0, path.size() + 2, path + ": ") == 0)
            return;
    failed_pictures.push_back(path + ": " + reason);
}

// The picture of a path, taken from the decoding (or decoded now when not
// queued). Failures are remembered for the start-up report.
static SDL_Surface *load_image(const char *path)
{
    std::string reason;
    SDL_Surface *image = picture_queue_take(path, &reason);
    if (!image)
        note_failure(path, reason.c_str());
    return image;
}

// "GFX/kei7.png": the path of a row's frame, from the working directory.
static void picture_path(const CatalogueRow &row, int frame, char *out, int out_size)
{
    char name[64];
    catalogue_file_name(row, frame, name, sizeof name);
    snprintf(out, (size_t)out_size, "%s/%s", PICTURE_DIR, name);
}

// A single picture, or a sequence's frames in rising index order.
static void load_row(const CatalogueRow &row)
{
    for (int i = 0; i < row.count; i++) {
        char path[80];
        picture_path(row, i, path, sizeof path);
        row.handle[i] = load_image(path);
    }
}

static bool decoding;  // the catalogue's files are being decoded ahead

std::vector<std::string> asset_file_paths(void)
{
    std::vector<std::string> paths;
    for (int i = 0; i < catalogue_size(); i++) {
        const CatalogueRow &row = catalogue_row(i);
        for (int frame = 0; frame < row.count; frame++) {
            char path[80];
            picture_path(row, frame, path, sizeof path);
            paths.push_back(path);
        }
    }
    return paths;
}

void assets_start_decoding(void)
{
    picture_queue_start(asset_file_paths(), picture_queue_workers_wanted());
    decoding = true;
}

void assets_stop_decoding(void)
{
    if (decoding)
        picture_queue_stop();
    decoding = false;
}

static void clear_canvas(SDL_Surface *canvas)
{
    if (canvas)
        SDL_FillRect(canvas, nullptr, 0);
}

// Keys are set in this order, not the load order. The grid font's key is
// set last of all, after the label font.
static SDL_Surface **const KEYED_IN_ORDER[] = {
    &wave_canvas, &stamp_canvas, &credits_roll, &grass_sprite, &title_picture, &bar_horizontal,
    &bar_vertical, &tunnel_frame_a, &tunnel_frame_b, &duck_mascot, &squirrel_mascot,
    &credit_portraits[1], &credit_portraits[2], &credit_portraits[3], &credit_portraits[0], &credit_portraits[4],
};

static void set_catalogue_key(SDL_Surface **handle)
{
    int frame = 0;
    const CatalogueRow *row = catalogue_row_of(handle, &frame);
    if (*handle && row->key != NO_KEY)
        SDL_SetColorKey(*handle, SDL_SRCCOLORKEY, (Uint32)row->key);
}

static void load_label_font(void)
{
    char path[80];
    picture_path(*catalogue_row_of_kind(PICTURE_LABEL_FONT), 0, path, sizeof path);
    SDL_Surface *image = load_image(path);
    if (!image)
        return;
    label_font = font_from_surface(image);
    if (!label_font) {
        note_failure(path, IMG_GetError());
        SDL_FreeSurface(image);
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
    if (!picture_dir_exists()) {
        printf("The picture directory %s/ was not found in the working directory.\n", PICTURE_DIR);
        return;
    }
    printf("%d picture file%s could not be loaded:\n", (int)failed_pictures.size(),
           failed_pictures.size() == 1 ? "" : "s");
    for (const std::string &failure : failed_pictures)
        printf("  %s\n", failure.c_str());
}

bool load_assets(void)
{
    failed_pictures.clear();
    if (!decoding)
        assets_start_decoding();
    starfield_make_light();
    for (int i = 0; i < catalogue_size(); i++) {
        const CatalogueRow &row = catalogue_row(i);
        if (row.handle == grass_frames)  // the star field's first draws from rand()
            starfield_seed();
        if (row.handle)  // the label font comes after the keys
            load_row(row);
    }
    clear_canvas(wave_canvas);
    clear_canvas(stamp_canvas);
    for (SDL_Surface **handle : KEYED_IN_ORDER)
        set_catalogue_key(handle);
    if (wave_canvas)
        SDL_SetAlpha(wave_canvas, SDL_SRCALPHA | SDL_RLEACCEL, 99);
    load_label_font();
    set_catalogue_key(&grid_font_image);
    assets_stop_decoding();
    if (failed_pictures.empty())
        return true;
    report_failures();
    return false;
}
