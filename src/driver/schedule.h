// The scene schedule: which scene's window holds a demo time.
#pragma once

enum Scene {
    SCENE_NONE,
    SCENE_OPENING_LOGO,   // 500 < t <= 1500
    SCENE_CREDITS_ROLL,   // 1500 < t < 5000
    SCENE_WAVE_WINDOWS,   // 5000 <= t < 6000
    SCENE_STARFIELD,      // 6000 <= t < 7900
    SCENE_SCROLLER,       // 7900 <= t < 11000
    SCENE_TUNNEL_MASCOT,  // 11000 <= t < 14000
    SCENE_TUNNEL_GRASS,   // 14000 <= t < 14800
    SCENE_GRASS_FRAMES,   // 14800 <= t < 15000
    SCENE_FADE_PICTURE,   // 15000 <= t < 16500
    SCENE_END_ROLL,       // 16500 <= t < 19200
};

// The scene whose window holds `t` (centiseconds), or SCENE_NONE.
Scene scene_at(float t);

// Runs the frame step of the scene at demo_time, if any.
void run_scheduled_scene(void);
