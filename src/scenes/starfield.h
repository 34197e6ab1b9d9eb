// The starfield: 300 glowing lights flying out of a vanishing point above
// the top centre of the screen. Start-up makes the light sprite and seeds
// the stars (the two duties below); the frame step moves and draws them.
#pragma once
#include <SDL.h>

enum { STAR_COUNT = 300 };

struct Star {
    float x;  // world units, in [-30720, 30720)
    float y;  // world units, in [-30720, 30720)
    float z;  // depth units, above 0 while the star lives
};

extern Star stars[STAR_COUNT];   // star k is always seeded at depth k + 1
extern SDL_Surface *light_sprite;  // the glow; null when it could not be made

// Start-up's duties, each called once by the loader at its place in the
// load order: the light sprite is made first of all, and the first seeding
// (star k at depth k + 1, in rising k) makes the first draws from rand().
void starfield_make_light(void);
void starfield_seed(void);

// A new 2*radius x 2*radius, 32-bit surface with per-pixel alpha holding a
// soft warm glow centred on pixel (radius, radius). Returns null after
// writing "Couldn't create light: <SDL error>" to standard error.
SDL_Surface *create_light_sprite(int radius);

// Seeds `star` at a random x and y (two draws of rand(), x first) and at
// the given depth.
void reset_star(Star *star, int depth);

// Blits the whole sprite onto dst with its centre on (x, y); the corner
// keeps the low 16 bits of x - w/2 and y - h/2. Returns SDL_UpperBlit's
// result, or -1 when either surface is missing.
int blit_centered(SDL_Surface *dst, SDL_Surface *sprite, int x, int y);
