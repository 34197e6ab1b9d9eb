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
#include <string>

static const char *WINDOW_CAPTION = "Kivurel by velmo - velmo@velmo.invalid";

// SDL_Quit runs at exit on every path from here on; registered once even
// when a test starts the demo several times in one process.
static void register_sdl_quit(void)
{
    static bool registered = false;
    if (!registered)
        atexit(SDL_Quit);
    registered = true;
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
// size; after SDL_Init the video info holds the desktop's size. A user's own
// setting is kept.
static void ask_for_window_scale(void)
{
    const SDL_VideoInfo *desktop = SDL_GetVideoInfo();
    int scale = display_window_scale(desktop->current_w, desktop->current_h, DEMO_WIDTH, DEMO_HEIGHT);
    setenv("SDL12COMPAT_WINDOW_SCALING", std::to_string(scale).c_str(), 0);
}

static Uint32 video_mode_flags(void)
{
    if (!window_requested())
        return SDL_HWSURFACE | SDL_FULLSCREEN;
    ask_for_window_scale();
    return SDL_HWSURFACE;
}

int demo_startup(void)
{
    heap_prefer_huge_pages();
    ask_for_vsync();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) < 0) {
        printf("Unable to init SDL: %s\n", SDL_GetError());
        return 1;
    }
    register_sdl_quit();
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
