// The asset handles, kept apart from the loader so that the scenes and
// their tests can link them alone.
#include "assets/asset_handles.h"

SDL_Surface *grid_font_image = nullptr;
SDL_Surface *wave_backdrop = nullptr;
SDL_Surface *stamp_canvas = nullptr;
SDL_Surface *starfield_backdrop = nullptr;
SDL_Surface *credit_portraits[CREDIT_COUNT] = {};
SDL_Surface *title_picture = nullptr;
SDL_Surface *scroller_logo = nullptr;
SDL_Surface *opening_logo = nullptr;
SDL_Surface *bar_horizontal = nullptr;
SDL_Surface *bar_vertical = nullptr;
SDL_Surface *fade_picture = nullptr;
SDL_Surface *tunnel_frame_a = nullptr;
SDL_Surface *tunnel_frame_b = nullptr;
SDL_Surface *duck_mascot = nullptr;
SDL_Surface *squirrel_mascot = nullptr;
SDL_Surface *grass_sprite = nullptr;
SDL_Surface *credits_roll = nullptr;
SDL_Surface *wave_canvas = nullptr;

SDL_Surface *wave_frames[WAVE_FRAME_COUNT] = {};
SDL_Surface *finale_frames[FINALE_FRAME_COUNT] = {};
SDL_Surface *grass_frames[GRASS_FRAME_COUNT] = {};
