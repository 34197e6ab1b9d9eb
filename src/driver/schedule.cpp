/*
 * Maps a moment of demo time to at most one scene by searching a constant table from the front,
 * and derives the beat flash's pause from the same table. Scene lookup and frame dispatch go
 * through one bound test, so they agree on which scene owns a boundary instant. Nothing here keeps
 * state between calls: the frame dispatch reads demo_time afresh each time.
 */
#include "driver/schedule.h"
#include "clock/demo_clock.h"
#include "scenes/scenes.h"

// Neighbouring windows share a bound that just one of them includes: 1500 belongs to the opening
// logo, 5000 to the wave windows. Times 500 and 19200 themselves fall in no window.
const SceneWindow SCENE_WINDOWS[SCENE_WINDOW_COUNT] = {
    {SCENE_OPENING_LOGO, 500.0f, 1500.0f, false, true, "opening logo", "", true},
    {SCENE_CREDITS_ROLL, 1500.0f, 5000.0f, false, false, "credits roll", "", true},
    {SCENE_WAVE_WINDOWS, 5000.0f, 6000.0f, true, false, "wave windows", "", true},
    {SCENE_STARFIELD, 6000.0f, 7900.0f, true, false, "starfield", "", true},
    {SCENE_SCROLLER, 7900.0f, 11000.0f, true, false, "scroller", "", true},
    {SCENE_TUNNEL_MASCOT, 11000.0f, 14000.0f, true, false, "tunnel", "mascots", true},
    {SCENE_TUNNEL_GRASS, 14000.0f, 14800.0f, true, false, "tunnel", "grass", true},
    {SCENE_GRASS_FRAMES, 14800.0f, 15000.0f, true, false, "grass frames", "", false},
    {SCENE_FADE_PICTURE, 15000.0f, 16500.0f, true, false, "fade picture", "", false},
    {SCENE_END_ROLL, 16500.0f, 19200.0f, true, false, "end roll", "", true},
};

bool scene_window_holds(const SceneWindow &w, float t)
{
    bool after_start = w.from_included ? t >= w.from : t > w.from;
    bool before_end = w.to_included ? t <= w.to : t < w.to;
    return after_start && before_end;
}

int scene_window_index(float t)
{
    for (int i = 0; i < SCENE_WINDOW_COUNT; i++)
        if (scene_window_holds(SCENE_WINDOWS[i], t))
            return i;
    return -1;
}

Scene scene_at(float t)
{
    int i = scene_window_index(t);
    return i < 0 ? SCENE_NONE : SCENE_WINDOWS[i].scene;
}

void beat_flash_pause(float *from, float *to)
{
    *from = DEMO_END_TIME;
    *to = 0.0f;
    // Widens one range over the windows without the flash, here 14800 to 16500. A flash window
    // placed between two of them would be paused as well.
    for (const SceneWindow &w : SCENE_WINDOWS) {
        if (w.flash)
            continue;
        *from = w.from < *from ? w.from : *from;
        *to = w.to > *to ? w.to : *to;
    }
}

bool beat_flash_runs(float t)
{
    float from, to;
    beat_flash_pause(&from, &to);
    // At exactly 16500 the end roll already runs, yet the flash still pauses.
    return t < from || t > to;
}

void run_scheduled_scene(void)
{
    switch (scene_at(demo_time)) {
    case SCENE_OPENING_LOGO: opening_logo_step(); break;
    case SCENE_CREDITS_ROLL: credits_roll_step(); break;
    case SCENE_WAVE_WINDOWS: wave_windows_step(); break;
    case SCENE_STARFIELD: starfield_step(); break;
    case SCENE_SCROLLER: scroller_step(); break;
    case SCENE_TUNNEL_MASCOT: tunnel_mascot_step(); break;
    case SCENE_TUNNEL_GRASS: tunnel_grass_step(); break;
    case SCENE_GRASS_FRAMES: grass_frames_step(); break;
    case SCENE_FADE_PICTURE: fade_picture_step(); break;
    case SCENE_END_ROLL: end_roll_step(); break;
    case SCENE_NONE: break;
    }
}
