// The scene schedule: the window of demo time in which each scene runs, and
// whether the beat flash runs over it. Every reader of the timeline (the
// main loop, the benchmark, the capture tool, the music check) reads this
// one table.
#pragma once

enum Scene {
    SCENE_NONE,
    SCENE_OPENING_LOGO,
    SCENE_CREDITS_ROLL,
    SCENE_WAVE_WINDOWS,
    SCENE_STARFIELD,
    SCENE_SCROLLER,
    SCENE_TUNNEL_MASCOT,
    SCENE_TUNNEL_GRASS,
    SCENE_GRASS_FRAMES,
    SCENE_FADE_PICTURE,
    SCENE_END_ROLL,
};

// One window of demo time. Each bound is compared exactly as written and is
// either part of the window or not.
struct SceneWindow {
    Scene scene;
    float from, to;                    // centiseconds
    bool from_included, to_included;
    const char *name;                  // short, lower case; a scene that runs in
    const char *stretch;               // two windows names each stretch ("" if one)
    bool flash;                        // the beat flash runs in this window
};

enum { SCENE_WINDOW_COUNT = 10 };
extern const SceneWindow SCENE_WINDOWS[SCENE_WINDOW_COUNT];   // in timeline order

// Whether `t` (centiseconds) lies in the window.
bool scene_window_holds(const SceneWindow &window, float t);

// The index in SCENE_WINDOWS of the window that holds `t`, or -1.
int scene_window_index(float t);

// The scene whose window holds `t` (centiseconds), or SCENE_NONE.
Scene scene_at(float t);

// The beat flash pauses from the start of the first window without it to
// the end of the last one, both ends included: the scenes there set the
// gamma themselves. `from` and `to` in centiseconds.
void beat_flash_pause(float *from, float *to);

// Whether the beat flash runs at `t` (centiseconds).
bool beat_flash_runs(float t);

// Runs the frame step of the scene at demo_time, if any.
void run_scheduled_scene(void);
