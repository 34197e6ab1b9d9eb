// The wave windows: the animation is copied onto a canvas with a colour key
// and a surface alpha, and the windows are cut from that canvas, so black
// pixels let the backdrop through and all others are blended over it.
#include "scenes/wave_windows.h"
#include "scenes/scenes.h"
#include "assets/asset_handles.h"
#include "clock/demo_clock.h"
#include "display/display.h"
#include "scenes/scene_blit.h"

#include <cmath>

float sequence_frame = 1.0f;
double window_phase[WAVE_WINDOW_COUNT] = {};

const double SEQUENCE_SPEED = 0.4;   // frames per centisecond
const double WAVE_SPEED = 0.02;      // radians per centisecond
const double WAVE_AMPLITUDE = 50.0;  // pixels
const double WAVE_CENTRE = 100.0;    // screen row

void advance_sequence_frame(void)
{
    sequence_frame = (float)(sequence_frame + SEQUENCE_SPEED * frame_delta);
    if (sequence_frame >= (float)WAVE_FRAME_COUNT)
        sequence_frame = 0.0f;
}

// Draws window i (-1 to 5) with its phase before this frame, then advances it.
static void draw_window(int i)
{
    double *phase = &window_phase[i + 1];
    Sint16 y = (Sint16)(WAVE_AMPLITUDE * sin(i + *phase) + WAVE_CENTRE);
    *phase = *phase + WAVE_SPEED * frame_delta;
    if (!wave_canvas)
        return;
    SDL_Rect source = WAVE_WINDOW_SOURCE;
    SDL_Rect place = {(Sint16)(WAVE_WINDOW_SPACING * i), y, 0, 0};
    SDL_UpperBlit(wave_canvas, &source, screen, &place);
}

void wave_windows_step(void)
{
    advance_sequence_frame();
    scene_blit(wave_backdrop, screen, 0, 0);
    scene_blit(scene_frame_at(wave_frames, WAVE_FRAME_COUNT, sequence_frame), wave_canvas, 0, 0);
    for (int i = -1; i <= 5; i++)
        draw_window(i);
}
