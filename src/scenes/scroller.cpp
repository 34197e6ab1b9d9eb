// PLACEHOLDER until this scene is written: draws nothing.
#include "scenes/scenes.h"

void scroller_step(void)
{
}
