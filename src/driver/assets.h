// The asset handles: every picture the demo shows, loaded once at start-up
// and held for the whole run. Their files are listed in asset_catalogue.h.
#pragma once
#include <SDL.h>
#include <string>
#include <vector>

enum {
    WAVE_FRAME_COUNT = 53,
    FINALE_FRAME_COUNT = 53,
    GRASS_FRAME_COUNT = 13,
    CREDIT_COUNT = 5,
};

// The files, sizes and colour keys of these are the catalogue's rows
// (asset_catalogue.cpp); only what start-up does besides loading is noted.
extern SDL_Surface *grid_font_image;
extern SDL_Surface *wave_backdrop;
extern SDL_Surface *stamp_canvas;        // work surface: the backdrop's file, cleared
extern SDL_Surface *starfield_backdrop;
extern SDL_Surface *credit_portraits[CREDIT_COUNT];
extern SDL_Surface *title_picture;
extern SDL_Surface *scroller_logo;
extern SDL_Surface *opening_logo;
extern SDL_Surface *bar_horizontal;
extern SDL_Surface *bar_vertical;
extern SDL_Surface *fade_picture;
extern SDL_Surface *tunnel_frame_a;
extern SDL_Surface *tunnel_frame_b;
extern SDL_Surface *duck_mascot;
extern SDL_Surface *squirrel_mascot;
extern SDL_Surface *grass_sprite;
extern SDL_Surface *credits_roll;
extern SDL_Surface *wave_canvas;         // work surface: the backdrop's file, cleared, alpha 99

extern SDL_Surface *wave_frames[WAVE_FRAME_COUNT];
extern SDL_Surface *finale_frames[FINALE_FRAME_COUNT];
extern SDL_Surface *grass_frames[GRASS_FRAME_COUNT];

// Starts decoding the catalogue's files on worker threads, so that the
// decoding runs alongside the rest of start-up; load_assets takes them (and
// starts the decoding itself when nobody has). A start-up that ends before
// load_assets stops it: the workers are joined, their surfaces freed.
void assets_start_decoding(void);
void assets_stop_decoding(void);

// Loads every asset in the catalogue's order. Returns true when all of them
// loaded; otherwise the failures have been reported on standard output.
bool load_assets(void);

// The picture of a catalogue path ("GFX\god.png", mapped to this system's
// separator), taken from the decoding (or decoded now when not queued).
// Failures are remembered for the start-up report.
SDL_Surface *load_image(const char *catalogue_path);

// Every load's file as a path of this system ("GFX/kei0.png"), in the
// catalogue's order: a file loaded three times is there three times.
std::vector<std::string> asset_file_paths(void);

// The catalogue path as a path of this system: "GFX\god.png" -> "GFX/god.png".
void asset_path(const char *catalogue_path, char *out, int out_size);
