// PLACEHOLDER until this scene is written: draws nothing.
#include "scenes/scenes.h"

void wave_windows_step(void)
{
}
