// The grass frames play once; the gamma goes black on the frame whose
// counter lands exactly on the end of the sequence.
#include "scenes/grass_frames.h"
#include "assets/asset_handles.h"
#include "clock/demo_clock.h"
#include "display/display.h"
#include "scenes/scene_blit.h"
#include "scenes/scenes.h"

float grass_frame_counter = 0.0f;

const double GRASS_FRAME_RATE = 0.1;  // frames per centisecond
const float GRASS_SEQUENCE_END = (float)GRASS_FRAME_COUNT;  // frames

void grass_frames_step(void)
{
    grass_frame_counter = (float)(grass_frame_counter + GRASS_FRAME_RATE * frame_delta);
    if (grass_frame_counter == GRASS_SEQUENCE_END)
        display_set_gamma(0.0f);
    scene_blit(scene_frame_at(grass_frames, GRASS_FRAME_COUNT, grass_frame_counter), screen, 0, 0);
}
