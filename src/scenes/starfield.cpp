// The starfield: each star moves towards the viewer and is re-seeded when it
// passes the viewer or leaves the screen.
#include "scenes/starfield.h"
#include "scenes/scenes.h"
#include "assets/asset_handles.h"
#include "clock/demo_clock.h"
#include "display/display.h"
#include "scenes/scene_blit.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

Star stars[STAR_COUNT];
SDL_Surface *light_sprite = nullptr;

const double STAR_SPEED = 0.2;          // depth units per centisecond
const float VANISH_X = 320.0f;          // screen column of the vanishing point
const float VANISH_Y = -50.0f;          // screen row of the vanishing point
const float STAR_SPREAD = 3072.0f;      // world units per unit of random offset
const int LIGHT_ALPHA_OFFSET = 32;      // keeps the centre's alpha at 223
const int LIGHT_RADIUS = 15;            // pixels: a 30x30 sprite

// The alpha of the glow at distance d (pixels, truncated) from its centre.
static Uint8 light_alpha(int d, int radius)
{
    int a = 255;
    if (d <= radius) {
        a = d * 255 / radius;
        a = a <= 255 - LIGHT_ALPHA_OFFSET ? a + LIGHT_ALPHA_OFFSET : 255;
    }
    return (Uint8)(255 - a);
}

SDL_Surface *create_light_sprite(int radius)
{
    SDL_Surface *s = SDL_CreateRGBSurface(0, 2 * radius, 2 * radius, 32,
                                          0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF);
    if (!s) {
        fprintf(stderr, "Couldn't create light: %s\n", SDL_GetError());
        return nullptr;
    }
    Uint32 colour = SDL_MapRGBA(s->format, 255, 221, 136, 0);
    int cx = s->w / 2, cy = s->h / 2;
    for (int r = 0; r < s->h; r++) {
        Uint32 *row = (Uint32 *)((Uint8 *)s->pixels + r * s->pitch);
        for (int c = 0; c < s->w; c++) {
            int d = (int)sqrt((double)((c - cx) * (c - cx) + (r - cy) * (r - cy)));
            Uint32 alpha = light_alpha(d, radius);
            row[c] = (colour & ~s->format->Amask) | (alpha << s->format->Ashift);
        }
    }
    SDL_SetAlpha(s, SDL_SRCALPHA | SDL_RLEACCEL, 0);
    return s;
}

void starfield_make_light(void)
{
    light_sprite = create_light_sprite(LIGHT_RADIUS);
}

// One random offset in [-10, 10), rounded to single precision on purpose.
// The field is laid out for draws of 0 to 32767; glibc's rand() reaches
// 2^31 - 1, so only its low 15 bits are kept (where RAND_MAX is 32767 this
// changes nothing).
static float random_offset(void)
{
    int draw = rand() & 0x7FFF;
    return (float)(draw / 32768.0 * 20.0 - 10.0);
}

void reset_star(Star *star, int depth)
{
    star->x = random_offset() * STAR_SPREAD;
    star->y = random_offset() * STAR_SPREAD;
    star->z = (float)depth;
}

void starfield_seed(void)
{
    for (int k = 0; k < STAR_COUNT; k++)
        reset_star(&stars[k], k + 1);
}

// The low 16 bits of a 32-bit coordinate, as SDL_Rect's signed field.
static Sint16 low_16_bits(uint32_t value)
{
    int low = (int)(value & 0xFFFFu);
    return (Sint16)(low >= 0x8000 ? low - 0x10000 : low);
}

int blit_centered(SDL_Surface *dst, SDL_Surface *sprite, int x, int y)
{
    if (!dst || !sprite)
        return -1;
    // Unsigned arithmetic: wraps instead of overflowing for x near INT_MIN.
    SDL_Rect rect;
    rect.x = low_16_bits((uint32_t)x - (uint32_t)(sprite->w / 2));
    rect.y = low_16_bits((uint32_t)y - (uint32_t)(sprite->h / 2));
    rect.w = (Uint16)sprite->w;
    rect.h = (Uint16)sprite->h;
    return SDL_UpperBlit(sprite, nullptr, dst, &rect);
}

static bool on_screen(int sx, int sy)
{
    return sx >= 0 && sx <= DEMO_WIDTH - 1 && sy >= 0 && sy <= DEMO_HEIGHT - 1;
}

static void move_star(int k)
{
    Star *star = &stars[k];
    star->z = (float)(star->z - STAR_SPEED * frame_delta);
    if (star->z <= 0.0f)
        reset_star(star, k + 1);
    int sx = 0, sy = 0;
    bool projected = scene_coordinate(star->x / star->z + VANISH_X, &sx) &&
                     scene_coordinate(star->y / star->z + VANISH_Y, &sy);
    if (!projected || !on_screen(sx, sy))
        reset_star(star, k + 1);
    // A projection beyond the 32-bit range lies far off screen: nothing of
    // the glow could show there, so such a star is not drawn at all.
    if (projected)
        blit_centered(screen, light_sprite, sx, sy);
}

void starfield_step(void)
{
    scene_blit(starfield_backdrop, screen, 0, 0);
    for (int k = 0; k < STAR_COUNT; k++)
        move_star(k);
}
