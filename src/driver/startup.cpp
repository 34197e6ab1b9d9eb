// Start-up and shutdown: every way the program can end, in a fixed order.
#include "driver/asset_loader.h"
#include "driver/demo.h"
#include "driver/heap.h"
#include "display/display.h"
#include "display/display_library.h"
#include "display/display_presentation.h"
#include "display/display_x11.h"
#include "driver/main_loop.h"
#include "music/music.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <X11/Xlib.h>   // the handlers' types; Xlib itself is loaded by SDL

static const char *WINDOW_CAPTION = "Kivurel by velmo - velmo@velmo.invalid";

// SDL_Quit runs at exit on every path from here on but one: a lost display
// (below) ends the program without any exit handler. Registered once even
// when a test starts the demo several times in one process.
static void register_sdl_quit(void)
{
    static bool registered = false;
    if (!registered)
        atexit(SDL_Quit);
    registered = true;
}

// Ends the program once its display is gone. SDL must not be called again,
// nor may any exit handler run: ours, and the one sdl12-compat registers,
// would enter SDL's teardown, which waits for ever for replies on the dead
// connection. So the sound is closed here and the process ends with _exit.
[[noreturn]] void demo_end_display_lost(void)
{
    fprintf(stderr, "kivurel: the connection to the display was lost (its X server or compositor ended)\n");
    assets_stop_decoding();
    close_music();
    fflush(stdout);
    fflush(stderr);
    _exit(1);
}

// Xlib's I/O error handler: called once the X server (Xvfb, Xwayland under a
// compositor, a desktop's Xorg) has gone away, from inside whichever Xlib
// call found out. It must not return.
static int end_on_lost_connection(Display *)
{
    demo_end_display_lost();
    return 0;
}

static int (*x_error_text)(Display *, int, char *, int) = nullptr;

// A switch in the environment: set to anything but empty or 0.
static bool switch_set(const char *name)
{
    const char *value = getenv(name);
    return value && *value && strcmp(value, "0") != 0;
}

// Xlib's protocol error handler. SDL catches the errors it expects with
// handlers of its own around the calls that make them; one that reaches
// here means a window or the display itself is gone, as when a compositor
// ends and destroys the windows of its Xwayland first. Xlib's default
// handler would exit() into SDL's teardown on that connection. The viewer
// is told the display went, as for a lost connection; the refused request
// is for KIVUREL_DEBUG.
static int end_on_refused_request(Display *display, XErrorEvent *error)
{
    if (switch_set("KIVUREL_DEBUG")) {
        char text[160] = "";
        if (x_error_text)
            x_error_text(display, error->error_code, text, sizeof text);
        fprintf(stderr, "kivurel: the display refused a request (%s, request %d.%d)\n", text, error->request_code,
                error->minor_code);
    }
    demo_end_display_lost();
    return 0;
}

// SDL opens Xlib at run time, on the x11 video driver only: when it is
// loaded, the handlers go in, replacing SDL's own protocol error handler,
// which would only pass the error on to Xlib's default.
static void end_when_display_lost(void)
{
    auto set_io_handler = (XIOErrorHandler(*)(XIOErrorHandler))display_x11_function("XSetIOErrorHandler");
    auto set_error_handler = (XErrorHandler(*)(XErrorHandler))display_x11_function("XSetErrorHandler");
    x_error_text = (int (*)(Display *, int, char *, int))display_x11_function("XGetErrorText");
    if (set_io_handler)
        set_io_handler(end_on_lost_connection);
    if (set_error_handler)
        set_error_handler(end_on_refused_request);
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

// A window is SDL12COMPAT_WINDOW_SCALING times the mode's size, at the start
// or when switched to from full screen: the largest whole factor that fits
// the desktop, read by SDL_GetVideoInfo after SDL_Init, unless the user set
// one. (sdl12-compat scales only windows of a fixed size; ours is
// resizable, so the display asks for the size itself.)
static void ask_for_window_scale(void)
{
    const SDL_VideoInfo *desktop = SDL_GetVideoInfo();
    int scale = display_window_scale(desktop->current_w, desktop->current_h, DEMO_WIDTH, DEMO_HEIGHT);
    setenv("SDL12COMPAT_WINDOW_SCALING", std::to_string(scale).c_str(), 0);
    double factor = atof(getenv("SDL12COMPAT_WINDOW_SCALING"));
    display_window_w = factor > 0 ? (int)(factor * DEMO_WIDTH) : DEMO_WIDTH;
    display_window_h = factor > 0 ? (int)(factor * DEMO_HEIGHT) : DEMO_HEIGHT;
    display_screen_w = desktop->current_w;
    display_screen_h = desktop->current_h;
}

// KIVUREL_WINDOW=1 (what `kivurel --window` sets) plays in a window,
// otherwise full screen. Resizable in both (Alt+Enter keeps the window's
// flags): the viewer or a tiling desktop may give the window any size, and
// SDL scales the picture into it.
static Uint32 video_mode_flags(void)
{
    ask_for_window_scale();
    Uint32 flags = SDL_HWSURFACE | SDL_RESIZABLE;
    return switch_set("KIVUREL_WINDOW") ? flags : flags | SDL_FULLSCREEN;
}

// SDL 2 sends its events through sdl12-compat's filter with its own event
// lock held, and sdl12-compat pumps them with its queue's lock held: each
// takes the two locks in the other's order. On one thread that is safe (both
// are recursive). SDL's own threads send only the audio device events, for
// a device lost or plugged in, which SDL 1.2 has no events for and
// sdl12-compat drops: SDL 2 is told to ignore them, and only the main thread
// sends or pumps events.
static void ignore_audio_device_events(void)
{
    auto event_state = (uint8_t (*)(uint32_t, int))display_sdl2_function("SDL_EventState");
    const uint32_t SDL2_AUDIODEVICEADDED = 0x1100, SDL2_AUDIODEVICEREMOVED = 0x1101;
    if (event_state) {
        event_state(SDL2_AUDIODEVICEADDED, SDL_IGNORE);
        event_state(SDL2_AUDIODEVICEREMOVED, SDL_IGNORE);
    }
}

// The screen in its video mode, with the window's title.
static SDL_Surface *open_screen(void)
{
    SDL_Surface *opened = display_set_video_mode(DEMO_WIDTH, DEMO_HEIGHT, DEMO_BPP, video_mode_flags());
    SDL_WM_SetCaption(WINDOW_CAPTION, "");
    return opened;
}

int demo_startup(void)
{
    heap_prefer_huge_pages();
    ask_for_vsync();
    display_choose_presentation();
    display_gamma_ramps = gamma_ramps_requested();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) < 0) {
        printf("Unable to init SDL: %s\n", SDL_GetError());
        return 1;
    }
    register_sdl_quit();
    ignore_audio_device_events();
    end_when_display_lost();
    assets_start_decoding();
    screen = open_screen();
    if (!screen) {
        printf("Unable to set 640x400 video: %s\n", SDL_GetError());
        assets_stop_decoding();
        return 1;
    }
    SDL_ShowCursor(SDL_DISABLE);
    display_ask_for_window_size();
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
