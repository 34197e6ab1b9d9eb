// PLACEHOLDER until this scene is written: draws nothing.
#include "scenes/scenes.h"

void fade_picture_step(void)
{
}
