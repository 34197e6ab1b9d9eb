// PLACEHOLDER until this scene is written: draws nothing.
#include "scenes/scenes.h"

void grass_frames_step(void)
{
}
