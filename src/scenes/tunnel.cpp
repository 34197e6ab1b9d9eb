// The tunnel with its mascot, then with grass. Both windows share the
// tunnel's flicker and continue the scroller's sway_phase.
#include "scenes/tunnel.h"
#include "assets/asset_handles.h"
#include "clock/demo_clock.h"
#include "display/display.h"
#include "scenes/scene_blit.h"
#include "scenes/scenes.h"
#include "scenes/scroller.h"

#include <cmath>
#include <cstdlib>

float tunnel_timer = 0.0f;
int tunnel_sign = 1;
float mascot_countdown = 50.0f;
float mascot_timer = 0.0f;
int mascot_sign = 1;

const double TUNNEL_RATE = 0.3;          // timer units per centisecond
const float SIGN_FLIP_AT = 2.0f;         // timer units
const float MASCOT_SWITCH_TIME = 13000.0f;  // centiseconds
const double MASCOT_SWAY_RATE = 0.02;    // radians per centisecond
const double GRASS_SWAY_RATE = 0.01;     // radians per centisecond
const float GRASS_LEFT_TIME = 14000.0f;  // centiseconds
const float GRASS_RIGHT_TIME = 14200.0f; // centiseconds
const float STAMPS_FROM_TIME = 14580.0f; // centiseconds
const float STAMPS_UNTIL_TIME = 14800.0f;  // centiseconds
const int STAMPS_PER_FRAME = 15;

static void tunnel_draw(void)
{
    scene_blit(tunnel_sign < 0 ? tunnel_frame_a : tunnel_frame_b, screen, 0, 0);
}

// A flicker timer that has reached its limit turns its sign and starts over.
static void flip_when_due(float *timer, int *sign)
{
    if (*timer >= SIGN_FLIP_AT) {
        *sign = -*sign;
        *timer = 0.0f;
    }
}

// The mascot of this frame, or null when there is none (the countdown
// stopped exactly on 0).
static SDL_Surface *mascot_chosen(void)
{
    if (demo_time <= MASCOT_SWITCH_TIME)
        return duck_mascot;
    if (mascot_countdown > 0.0f)
        return mascot_sign < 0 ? duck_mascot : squirrel_mascot;
    if (mascot_countdown < 0.0f)
        return squirrel_mascot;
    return nullptr;
}

void tunnel_mascot_step(void)
{
    double advance = TUNNEL_RATE * frame_delta;
    tunnel_timer = (float)(tunnel_timer + advance);
    if (demo_time > MASCOT_SWITCH_TIME && mascot_countdown > 0.0f) {
        mascot_countdown = (float)(mascot_countdown - advance);
        mascot_timer = (float)(mascot_timer + advance);
    }
    flip_when_due(&tunnel_timer, &tunnel_sign);
    flip_when_due(&mascot_timer, &mascot_sign);
    tunnel_draw();
    sway_advance(MASCOT_SWAY_RATE);
    // Both coordinates follow sin: the mascot sways along a diagonal.
    int x = (int)(160.0 + 50.0 * sin(sway_phase));
    int y = (int)(100.0 + 50.0 * sin(sway_phase));
    scene_blit(mascot_chosen(), screen, x, y);
}

// Fifteen grass sprites at random places on stamp_canvas, which is never
// cleared, so the cover grows frame by frame.
static void grass_stamp(void)
{
    for (int i = 0; i < STAMPS_PER_FRAME; i++) {
        int x = rand() % 400 + 10 * i;  // drawn before y: keeps the sequence's order
        int y = rand() % 400 + 10 * i;
        scene_blit(grass_sprite, stamp_canvas, x, y);
    }
}

void tunnel_grass_step(void)
{
    tunnel_timer = (float)(tunnel_timer + TUNNEL_RATE * frame_delta);
    flip_when_due(&tunnel_timer, &tunnel_sign);
    tunnel_draw();
    sway_advance(GRASS_SWAY_RATE);
    int grass_y = (int)(60.0 + 30.0 * sin(sway_phase));
    if (demo_time > GRASS_LEFT_TIME)
        scene_blit(grass_sprite, screen, 0, grass_y);
    if (demo_time > GRASS_RIGHT_TIME)
        scene_blit(grass_sprite, screen, 100, grass_y);
    if (demo_time > STAMPS_FROM_TIME && demo_time < STAMPS_UNTIL_TIME)
        grass_stamp();
    scene_blit(stamp_canvas, screen, 0, 0);
}
