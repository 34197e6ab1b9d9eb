// The asset handles: every picture the demo shows, loaded once at start-up
// (driver/asset_loader.h) and held for the whole run. The scenes, the text
// code and the tools read them here; their files are listed in
// asset_catalogue.h.
#pragma once
#include <SDL.h>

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
