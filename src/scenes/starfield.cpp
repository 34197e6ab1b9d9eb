// PLACEHOLDER until this scene is written: draws nothing.
#include "scenes/scenes.h"

void starfield_step(void)
{
}
