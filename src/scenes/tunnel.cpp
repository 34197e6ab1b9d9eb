// PLACEHOLDER until this scene is written: draws nothing.
#include "scenes/scenes.h"

void tunnel_mascot_step(void)
{
}

void tunnel_grass_step(void)
{
}
