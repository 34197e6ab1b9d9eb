// Fade picture: fade_picture on screen while the display gamma climbs to
// 1.0, holds there from 15500 and falls after 16000.
#pragma once

extern float fade_gamma;  // gamma of all three channels; capped at 1.0, no lower bound
