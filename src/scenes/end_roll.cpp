// The end roll continues sequence_frame from the wave windows, so the
// finale animation resumes where that scene left its sequence.
#include "scenes/end_roll.h"
#include "assets/asset_handles.h"
#include "clock/demo_clock.h"
#include "display/display.h"
#include "scenes/scene_blit.h"
#include "scenes/scenes.h"
#include "scenes/wave_windows.h"
#include "text/grid_font.h"

float credits_roll_y = 400.0f;

const float END_ROLL_GAMMA = 0.8f;
const double ROLL_RISE_RATE = 0.6;     // pixels per centisecond
const float FINALE_UNTIL_TIME = 19100.0f;  // centiseconds
const float CLOSING_FROM_TIME = 19150.0f;  // centiseconds
const char CLOSING_LINE[] = "GORVEX SUXXX";
const int CLOSING_X = 224, CLOSING_Y = 196;  // pixels: twelve cells centred

void end_roll_step(void)
{
    SDL_FillRect(screen, nullptr, 0);
    display_set_gamma(END_ROLL_GAMMA);
    advance_sequence_frame();
    credits_roll_y = (float)(credits_roll_y - ROLL_RISE_RATE * frame_delta);
    if (demo_time < FINALE_UNTIL_TIME)
        scene_blit(scene_frame_at(finale_frames, FINALE_FRAME_COUNT, sequence_frame), screen, 0, 0);
    scene_blit(credits_roll, screen, 0, (int)credits_roll_y);
    if (demo_time > CLOSING_FROM_TIME)
        draw_grid_text(CLOSING_X, CLOSING_Y, CLOSING_LINE, screen);
}
