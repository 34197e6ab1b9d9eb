// Screen gamma and presentation. The beat flash and the fades are done by
// running the screen's pixels through SDL 1.2's gamma curve just before the
// flip: what the frame holds is what every display, screenshot and
// recording shows. Gamma ramps act at scan-out, over the whole screen, and
// many displays accept them and apply none (Xwayland) or reject them
// (Wayland, SDL's dummy driver), so they are only used on request.
#include "display/display.h"
#include "display/display_presentation.h"
#include "display/display_x11.h"
#include "display/gamma_avx512.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

SDL_Surface *screen = nullptr;
bool display_software_gamma = false;
bool display_gamma_ramps = false;
bool display_force_software_gamma = false;
float display_gamma = 1.0f;
bool display_gamma_vectors = true;
const float *display_record_clock = nullptr;
std::vector<GammaCall> display_gamma_calls;

static uint8_t channel_table[256];    // 8-bit channel -> 8-bit channel
// Each 16-bit channel value -> its new value, in place in the pixel.
static std::vector<uint16_t> red_curve, green_curve, blue_curve;
static uint16_t pixel_table[65536];   // 16-bit pixel -> 16-bit pixel, from the curves
static bool pixel_table_built = false;
static float table_gamma = NAN;       // the gamma the tables hold
static const SDL_PixelFormat *table_format = nullptr;

int display_window_scale(int screen_w, int screen_h, int mode_w, int mode_h)
{
    int scale = std::min(screen_w / mode_w, screen_h / mode_h);
    return std::max(scale, 1);
}

int display_window_w = 0, display_window_h = 0;
int display_screen_w = 0, display_screen_h = 0;
static bool window_size_asked = false;
static bool window_size_due = false;  // left full screen, the desktop not yet heard from
// A window that left full screen settles until this SDL_GetTicks (0: not
// settling); whether the desktop has given it less than the screen since,
// and when it may ask for its size next.
static Uint32 window_settles_until = 0;
static bool window_shrank = false;
static Uint32 window_next_ask = 0;
static const Uint32 window_settle_ms = 3000;
static const Uint32 window_ask_every_ms = 300;  // past sway's 200 ms for a change to take effect

static void place_window_centred(int w, int h)
{
    display_x11_place_window((display_screen_w - w) / 2, (display_screen_h - h) / 2, w, h);
}

// SDL 2 switches a window to full screen and back by asking the window
// manager, and takes the size it asked for as the window's at once. With no
// window manager nobody answers: the window keeps its old size and shows a
// corner of a picture drawn for the other. There the window is placed by
// itself, over the screen or at its own size in the middle (its one ask
// for a size, as display_ask_for_window_size makes where there is a window
// manager).
static SDL_Surface *place_unmanaged_window(SDL_Surface *surface)
{
    if (!surface || !display_x11_window_manager_absent())
        return surface;
    if (surface->flags & SDL_FULLSCREEN) {
        display_x11_place_window(0, 0, display_screen_w, display_screen_h);
        return surface;
    }
    place_window_centred(display_window_w, display_window_h);
    window_size_asked = true;
    window_size_due = false;
    return surface;
}

static bool display_on_wayland(void)
{
    char driver[32] = "";
    return SDL_VideoDriverName(driver, sizeof driver) && strcmp(driver, "wayland") == 0;
}

// The longest a new window waits for its desktop to show it.
static const Uint32 window_shown_within_ms = 1000;

// Whether the desktop has given the window the keyboard, which it does once
// it has shown and placed it; the event stays queued for the main loop.
static bool window_focused(void)
{
    SDL_Event events[8];
    int count = SDL_PeepEvents(events, 8, SDL_PEEKEVENT, SDL_ACTIVEEVENTMASK);
    for (int i = 0; i < count; i++)
        if (events[i].active.gain && (events[i].active.state & SDL_APPINPUTFOCUS))
            return true;
    return false;
}

// A Wayland desktop places a window when it first shows it; one asked for
// full screen before that has no place of its own, and GNOME puts it,
// leaving full screen, in the top left corner, its title bar and the
// picture's first rows under the top bar. There the window is drawn until
// the desktop has shown it (a window sent to full screen before that
// stayed a window on the next Alt+Enter), then goes full screen, and
// Alt+Enter brings it back to its place.
SDL_Surface *display_set_video_mode(int width, int height, int bpp, Uint32 flags)
{
    bool place_first = (flags & SDL_FULLSCREEN) && display_on_wayland();
    if (!place_first)
        return place_unmanaged_window(SDL_SetVideoMode(width, height, bpp, flags));
    SDL_Surface *window = SDL_SetVideoMode(width, height, bpp, flags & ~SDL_FULLSCREEN);
    if (!window)
        return nullptr;
    Uint32 since = SDL_GetTicks();
    do {
        SDL_Flip(window);
        SDL_PumpEvents();
    } while (!window_focused() && SDL_GetTicks() - since < window_shown_within_ms);
    return SDL_SetVideoMode(width, height, bpp, flags);
}

// The window follows whatever size the desktop gives it (a tile, a viewer's
// resize): it is resizable, and SDL scales the picture into it with its
// shape kept. Its first size is asked for once.
void display_ask_for_window_size(void)
{
    if (window_size_asked || (screen->flags & SDL_FULLSCREEN))
        return;
    window_size_asked = true;
    if (display_window_w <= screen->w && display_window_h <= screen->h)
        return;
    place_window_centred(display_window_w, display_window_h);
}

// A window that leaves full screen for the first time asks for its size
// only once the desktop has given it the mode's own size back, as a
// floating desktop does; a tiling desktop gives it its tile. (Asked while
// the desktop is still laying it out, sway answers with a size SDL then
// draws for, larger than the tile.)
void display_toggle_fullscreen(void)
{
    SDL_WM_ToggleFullScreen(screen);
    window_size_due = !window_size_asked && !(screen->flags & SDL_FULLSCREEN);
    place_unmanaged_window(screen);
    if (!(screen->flags & SDL_FULLSCREEN)) {
        window_settles_until = SDL_GetTicks() + window_settle_ms;
        window_next_ask = SDL_GetTicks() + window_ask_every_ms;
        window_shrank = false;
    }
}

// Leaving full screen, SDL 2.32 asks X to move the window back to its
// windowed place. sway 1.10 answers a tiled window's request with the
// geometry it had before its last change took effect: the full screen's.
// The window then stays that large inside the smaller tile sway has just
// given it, its picture cut. So a window that was given less than the
// screen and then the whole screen again asks for its size once more, a
// while later, until it is no longer as large as the screen: sway answers
// with the tile; any other desktop keeps the size as it is.
static void settle_window(void)
{
    if (!window_settles_until)
        return;
    Uint32 now = SDL_GetTicks();
    if ((screen->flags & SDL_FULLSCREEN) || (Sint32)(now - window_settles_until) > 0) {
        window_settles_until = 0;
        return;
    }
    if (!window_shrank || (Sint32)(now - window_next_ask) < 0)
        return;
    window_next_ask = now + window_ask_every_ms;
    if (!display_x11_ask_again_if_screen_sized())
        window_settles_until = 0;
}

void display_window_resized(int w, int h)
{
    if (window_settles_until && (w < display_screen_w || h < display_screen_h))
        window_shrank = true;
    if (!window_size_due || w != screen->w || h != screen->h)
        return;
    window_size_due = false;
    display_ask_for_window_size();
}

double display_steady_seconds(void)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void display_set_gamma(float gamma)
{
    if (display_record_clock)
        display_gamma_calls.push_back({*display_record_clock, gamma, display_steady_seconds()});
    display_gamma = gamma;
    if (!display_gamma_ramps || display_force_software_gamma) {
        display_software_gamma = true;
        return;
    }
    // SDL 1.2 showed black for any gamma at or below 0; SDL 2 leaves the
    // ramp unwritten for a negative one and sdl12-compat uploads it anyway.
    float ramp_gamma = gamma > 0.0f ? gamma : 0.0f;
    display_software_gamma = SDL_SetGamma(ramp_gamma, ramp_gamma, ramp_gamma) != 0;
}

// SDL 1.2's ramp for one gamma value, reduced to 8 bits per channel.
static void build_channel_table(float gamma)
{
    for (int i = 0; i < 256; i++) {
        int value;
        if (gamma <= 0.0f)
            value = 0;
        else if (gamma == 1.0f)
            value = (i << 8) | i;
        else {
            value = (int)(pow(i / 256.0, 1.0 / gamma) * 65535.0 + 0.5);
            if (value > 65535)
                value = 65535;
        }
        channel_table[i] = (uint8_t)(value >> 8);
    }
}

// One channel of a pixel through the table, rescaled from and to its bit width.
static uint32_t map_channel(uint32_t pixel, uint32_t mask, int shift)
{
    uint32_t max = mask >> shift;
    if (max == 0)
        return 0;
    uint32_t value = (pixel & mask) >> shift;
    uint32_t full = (value * 255 + max / 2) / max;
    uint32_t out = channel_table[full];
    return ((out * max + 127) / 255) << shift;
}

// Every value of one channel through the curve, already in place: a new
// gamma (the fades set one every frame) costs a few hundred divisions, not
// three per pixel value.
static void build_channel_map(uint32_t mask, int shift, std::vector<uint16_t> *map)
{
    uint32_t max = mask >> shift;
    map->resize(max + 1);
    for (uint32_t value = 0; value <= max; value++)
        (*map)[value] = (uint16_t)map_channel(value << shift, mask, shift);
}

static void build_channel_curves(const SDL_PixelFormat *f)
{
    build_channel_map(f->Rmask, f->Rshift, &red_curve);
    build_channel_map(f->Gmask, f->Gshift, &green_curve);
    build_channel_map(f->Bmask, f->Bshift, &blue_curve);
    if (gamma_avx512_usable(f))
        gamma_avx512_set_curves(f, red_curve.data(), green_curve.data(), blue_curve.data());
    pixel_table_built = false;
}

// Built only where a pixel is looked up one at a time: on CPUs without the
// vector pass, and for the ends of rows it leaves.
static void build_pixel_table(const SDL_PixelFormat *f)
{
    for (uint32_t p = 0; p < 65536; p++)
        pixel_table[p] = (uint16_t)(red_curve[(p & f->Rmask) >> f->Rshift] | green_curve[(p & f->Gmask) >> f->Gshift] |
                                    blue_curve[(p & f->Bmask) >> f->Bshift]);
    pixel_table_built = true;
}

static void apply_16(SDL_Surface *s)
{
    bool vectors = display_gamma_vectors && gamma_avx512_usable(s->format);
    if (!pixel_table_built && (!vectors || s->w % 32 != 0))
        build_pixel_table(s->format);
    for (int y = 0; y < s->h; y++) {
        uint16_t *row = (uint16_t *)((uint8_t *)s->pixels + y * s->pitch);
        int x = vectors ? gamma_avx512_apply(row, s->w) : 0;
        for (; x < s->w; x++)
            row[x] = pixel_table[row[x]];
    }
}

static void apply_32(SDL_Surface *s)
{
    const SDL_PixelFormat *f = s->format;
    for (int y = 0; y < s->h; y++) {
        uint32_t *row = (uint32_t *)((uint8_t *)s->pixels + y * s->pitch);
        for (int x = 0; x < s->w; x++) {
            uint32_t p = row[x];
            row[x] = (p & ~(f->Rmask | f->Gmask | f->Bmask)) |
                     map_channel(p, f->Rmask, f->Rshift) |
                     map_channel(p, f->Gmask, f->Gshift) |
                     map_channel(p, f->Bmask, f->Bshift);
        }
    }
}

void display_apply_gamma(SDL_Surface *surface, float gamma)
{
    if (!surface || gamma == 1.0f)
        return;
    int bytes = surface->format->BytesPerPixel;
    if (bytes != 2 && bytes != 4)
        return;
    if (gamma != table_gamma || surface->format != table_format) {
        build_channel_table(gamma);
        if (bytes == 2)
            build_channel_curves(surface->format);
        table_gamma = gamma;
        table_format = surface->format;
    }
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    if (bytes == 2)
        apply_16(surface);
    else
        apply_32(surface);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

void display_flip(void)
{
    if (display_software_gamma)
        display_apply_gamma(screen, display_gamma);
    display_pace_flip();
    SDL_Flip(screen);
    settle_window();
}
