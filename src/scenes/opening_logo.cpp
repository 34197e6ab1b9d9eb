// PLACEHOLDER until this scene is written: draws nothing.
#include "scenes/scenes.h"

void opening_logo_step(void)
{
}
