// PLACEHOLDER until this scene is written: draws nothing.
#include "scenes/scenes.h"

void end_roll_step(void)
{
}
