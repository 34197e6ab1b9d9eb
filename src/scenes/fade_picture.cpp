// The fade picture: a gamma ramp up, a hold and a ramp down past zero.
// SDL (or the software gamma) receives zero and negative values as they are.
#include "scenes/fade_picture.h"
#include "assets/asset_handles.h"
#include "clock/demo_clock.h"
#include "display/display.h"
#include "scenes/scene_blit.h"
#include "scenes/scenes.h"

float fade_gamma = 0.0f;

const float FADE_TURN_TIME = 16000.0f;  // centiseconds
const double FADE_IN_RATE = 0.002;      // gamma per centisecond
const double FADE_OUT_RATE = 0.004;     // gamma per centisecond
const float FADE_GAMMA_MAX = 1.0f;

void fade_picture_step(void)
{
    if (demo_time < FADE_TURN_TIME)
        fade_gamma = (float)(fade_gamma + FADE_IN_RATE * frame_delta);
    if (demo_time > FADE_TURN_TIME)
        fade_gamma = (float)(fade_gamma - FADE_OUT_RATE * frame_delta);
    if (fade_gamma >= FADE_GAMMA_MAX)
        fade_gamma = FADE_GAMMA_MAX;
    display_set_gamma(fade_gamma);
    scene_blit(fade_picture, screen, 0, 0);
}
