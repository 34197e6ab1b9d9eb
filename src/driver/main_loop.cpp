// The main loop: one pass per frame, no frame-rate cap; every motion is
// scaled by frame_delta.
#include "driver/main_loop.h"
#include "clock/demo_clock.h"
#include "display/display.h"
#include "display/display_connection.h"
#include "driver/schedule.h"
#include "music/music.h"

bool quit_requested = false;
uint32_t last_ticks = 0;
bool clock_virtual = false;
uint32_t clock_virtual_ticks = 0;

// Alt+Enter or F11: between full screen and a window, at any moment.
static bool is_fullscreen_toggle(const SDL_keysym &key)
{
    return key.sym == SDLK_F11 || (key.sym == SDLK_RETURN && (key.mod & KMOD_ALT));
}

// A Wayland compositor that ends makes SDL send a quit, as closing the
// window does; that end is a lost display, not a normal one.
static void quit(void)
{
    if (display_wayland_connection_closed())
        demo_end_display_lost();
    quit_requested = true;
}

static void poll_events(void)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            quit();
        else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)
            quit_requested = true;
        else if (event.type == SDL_KEYDOWN && is_fullscreen_toggle(event.key.keysym))
            display_toggle_fullscreen();
        else if (event.type == SDL_VIDEORESIZE)
            display_window_resized(event.resize.w, event.resize.h);
    }
}

void clock_advance(uint32_t ticks)
{
    int32_t elapsed = (int32_t)(ticks - last_ticks);  // milliseconds, wraps with the counter
    last_ticks = ticks;
    frame_delta = (float)(elapsed * 0.1);
    demo_time = demo_time + frame_delta;
}

bool main_loop_frame(void)
{
    poll_events();
    clock_advance(clock_virtual ? clock_virtual_ticks : SDL_GetTicks());
    SDL_FillRect(screen, nullptr, 0);
    run_scheduled_scene();
    if (demo_time >= DEMO_END_TIME)
        quit_requested = true;
    if (beat_flash_runs(demo_time))
        update_beat_flash();
    display_flip();
    if (music_channel < 0)
        start_music();
    return !quit_requested;
}

void run_main_loop(void)
{
    while (main_loop_frame()) {
    }
}
