// Grass frames: the 13 pictures of grass_frames play once, full screen, at
// ten frames per second.
#pragma once

extern float grass_frame_counter;  // frames; never reset, so the sequence plays once
