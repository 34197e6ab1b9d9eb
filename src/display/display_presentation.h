// How SDL 2 (under sdl12-compat) shows the screen surface: through an
// OpenGL renderer by default, or from its own software buffer.
#pragma once

// Whether to present in software: on X11 (SDL_VIDEODRIVER unset or x11 and
// DISPLAY set), on a machine with no GPU render node to open.
// `video_driver` and `x_display` are those variables' values (null: unset).
bool display_software_presentation_wanted(const char *video_driver, const char *x_display, bool gpu_render_node);

// Whether a /dev/dri/renderD* node can be opened for reading and writing.
bool display_gpu_render_node(void);

// Called before SDL_Init: where display_software_presentation_wanted holds
// for this process, sets SDL_RENDER_DRIVER=software and
// SDL_FRAMEBUFFER_ACCELERATION=0, keeping values the user has set, and
// paces the flips unless the user chose another renderer.
void display_choose_presentation(void);

// Set when the flips are paced: SDL's software presentation does not wait
// for the display's refresh, so the loop would draw hundreds of frames a
// second and keep a core busy.
extern bool display_paced_flips;
enum { DISPLAY_PACED_HZ = 60 };  // frames per second, at most, when paced

// Waits, when the flips are paced, until a 1/DISPLAY_PACED_HZ second has
// passed since the last flip; display_flip calls it.
void display_pace_flip(void);
