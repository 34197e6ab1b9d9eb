// Start-up and shutdown: every way the program can end, in a fixed order.
#include "driver/asset_loader.h"
#include "driver/demo.h"
#include "driver/heap.h"
#include "display/display.h"
#include "driver/main_loop.h"
#include "music/music.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

static const char *WINDOW_CAPTION = "Kivurel by velmo - velmo@velmo.invalid";

// Set once the connection to the X server is gone: SDL must not be called
// again, as it would wait forever for replies on the dead connection.
static bool display_lost = false;

static void quit_sdl_at_exit(void)
{
    if (!display_lost)
        SDL_Quit();
}

// SDL_Quit runs at exit on every path from here on; registered once even
// when a test starts the demo several times in one process.
static void register_sdl_quit(void)
{
    static bool registered = false;
    if (!registered)
        atexit(quit_sdl_at_exit);
    registered = true;
}

// Xlib's I/O error handler: called once the X server (Xvfb, Xwayland under a
// compositor, a desktop's Xorg) has gone away, from inside whichever Xlib
// call found out. It must not return. Xlib's own handler calls exit(),
// whose SDL_Quit then spun for ever on the dead connection.
typedef int (*XlibIOErrorHandler)(void *display);

static int end_on_lost_display(void *)
{
    display_lost = true;
    fprintf(stderr, "kivurel: the connection to the display was lost (its X server or compositor ended)\n");
    assets_stop_decoding();
    close_music();
    exit(1);
}

// SDL opens Xlib at run time, on the x11 video driver only: when it is
// loaded, the handler goes in; SDL 2 sets none of its own.
static void end_when_display_lost(void)
{
    void *xlib = dlopen("libX11.so.6", RTLD_NOLOAD | RTLD_NOW);
    if (!xlib)
        return;
    void *set_handler = dlsym(xlib, "XSetIOErrorHandler");
    if (set_handler)
        ((XlibIOErrorHandler(*)(XlibIOErrorHandler))set_handler)(end_on_lost_display);
    dlclose(xlib);
}

// KIVUREL_GAMMA=hardware sends the gamma to the display's ramps, as SDL 1.2
// programs did; unset, empty or "software", it goes into the frame.
static bool gamma_ramps_requested(void)
{
    const char *value = getenv("KIVUREL_GAMMA");
    if (!value || !*value || strcmp(value, "software") == 0)
        return false;
    if (strcmp(value, "hardware") == 0)
        return true;
    fprintf(stderr, "kivurel: KIVUREL_GAMMA=%s is neither software nor hardware; using software\n", value);
    return false;
}

// sdl12-compat presents without waiting for the display's refresh unless
// asked to: the loop would then draw hundreds of frames a second, tear and
// keep a core busy. The clock measures time, so motion is the same at any
// frame rate. A user's own setting (0 turns it off) is kept.
static void ask_for_vsync(void)
{
    setenv("SDL12COMPAT_SYNC_TO_VBLANK", "1", 0);
}

// KIVUREL_WINDOW=1 (what `kivurel --window` sets) plays in a window; unset,
// empty or 0, the demo takes the full screen.
static bool window_requested(void)
{
    const char *value = getenv("KIVUREL_WINDOW");
    return value && *value && strcmp(value, "0") != 0;
}

// sdl12-compat makes a window SDL12COMPAT_WINDOW_SCALING times the mode's
// size, at the start or when switched to from full screen; after SDL_Init
// the video info holds the desktop's size. A user's own setting is kept.
static void ask_for_window_scale(void)
{
    const SDL_VideoInfo *desktop = SDL_GetVideoInfo();
    int scale = display_window_scale(desktop->current_w, desktop->current_h, DEMO_WIDTH, DEMO_HEIGHT);
    setenv("SDL12COMPAT_WINDOW_SCALING", std::to_string(scale).c_str(), 0);
}

static Uint32 video_mode_flags(void)
{
    ask_for_window_scale();
    return window_requested() ? SDL_HWSURFACE : SDL_HWSURFACE | SDL_FULLSCREEN;
}

int demo_startup(void)
{
    heap_prefer_huge_pages();
    ask_for_vsync();
    display_gamma_ramps = gamma_ramps_requested();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) < 0) {
        printf("Unable to init SDL: %s\n", SDL_GetError());
        return 1;
    }
    register_sdl_quit();
    end_when_display_lost();
    assets_start_decoding();
    screen = SDL_SetVideoMode(DEMO_WIDTH, DEMO_HEIGHT, DEMO_BPP, video_mode_flags());
    SDL_WM_SetCaption(WINDOW_CAPTION, "");
    if (!screen) {
        printf("Unable to set 640x400 video: %s\n", SDL_GetError());
        assets_stop_decoding();
        return 1;
    }
    SDL_ShowCursor(SDL_DISABLE);
    if (!init_sound()) {
        assets_stop_decoding();
        return 1;
    }
    if (!load_music()) {
        assets_stop_decoding();
        printf("Error!\n");
        printf("File Not Found\n");
        FSOUND_Close();
        return 1;
    }
    if (!load_assets()) {
        FSOUND_Close();
        return 1;
    }
    display_set_gamma(0.8f);
    quit_requested = false;
    return 0;
}

void demo_shutdown(void)
{
    display_set_gamma(1.0f);
    SDL_Quit();
    close_music();
}

int demo_main(void)
{
    int status = demo_startup();
    if (status != 0)
        return status;
    run_main_loop();
    demo_shutdown();
    return 0;
}
