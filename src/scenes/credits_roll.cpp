// PLACEHOLDER until this scene is written: draws nothing.
#include "scenes/scenes.h"

void credits_roll_step(void)
{
}
