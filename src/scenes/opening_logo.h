// The opening logo slide: the logo slides down into the centre of the
// screen, rests there, and slides on out through the bottom edge.
#pragma once

extern float logo_y;  // screen row of the logo's top edge; starts at -340
