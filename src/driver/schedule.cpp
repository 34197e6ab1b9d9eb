#include "driver/schedule.h"
#include "driver/demo.h"
#include "scenes/scenes.h"

Scene scene_at(float t)
{
    if (t > 500.0f && t <= 1500.0f)
        return SCENE_OPENING_LOGO;
    if (t > 1500.0f && t < 5000.0f)
        return SCENE_CREDITS_ROLL;
    if (t >= 5000.0f && t < 6000.0f)
        return SCENE_WAVE_WINDOWS;
    if (t >= 6000.0f && t < 7900.0f)
        return SCENE_STARFIELD;
    if (t >= 7900.0f && t < 11000.0f)
        return SCENE_SCROLLER;
    if (t >= 11000.0f && t < 14000.0f)
        return SCENE_TUNNEL_MASCOT;
    if (t >= 14000.0f && t < 14800.0f)
        return SCENE_TUNNEL_GRASS;
    if (t >= 14800.0f && t < 15000.0f)
        return SCENE_GRASS_FRAMES;
    if (t >= 15000.0f && t < 16500.0f)
        return SCENE_FADE_PICTURE;
    if (t >= 16500.0f && t < 19200.0f)
        return SCENE_END_ROLL;
    return SCENE_NONE;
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
