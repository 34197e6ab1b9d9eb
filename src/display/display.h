// Screen gamma and presentation. Gamma is applied to the screen's pixels in
// software right before each flip; on request it goes to the display's
// gamma ramps through SDL instead, in software only where SDL refuses one.
#pragma once
#include <SDL.h>
#include <vector>

// The video surface the demo draws on and the display shows, in the mode
// below. Set by the start-up.
extern SDL_Surface *screen;
enum { DEMO_WIDTH = 640, DEMO_HEIGHT = 400, DEMO_BPP = 16 };  // pixels, pixels, bits per pixel

// The largest whole factor by which a mode_w x mode_h picture fits a
// screen_w x screen_h screen, at least 1: the size of a window to watch in.
int display_window_scale(int screen_w, int screen_h, int mode_w, int mode_h);

// SDL_SetVideoMode, where a full-screen window on native Wayland shows
// first as a window for one frame, so that the desktop gives it a place to
// come back to when it leaves full screen. On an X display with no window
// manager the window places itself, as display_toggle_fullscreen says.
SDL_Surface *display_set_video_mode(int width, int height, int bpp, Uint32 flags);

// The size a window asks the desktop for, in pixels, and the screen it is
// centred on (start-up sets them; a window no larger than the mode asks
// for nothing).
extern int display_window_w, display_window_h;
extern int display_screen_w, display_screen_h;

// Once the screen is first a window: asks the desktop for the size above.
// The desktop has the last word; whatever size it gives, or a viewer gives
// later, SDL shows the whole picture in, scaled with its shape kept.
void display_ask_for_window_size(void);

// Switches the screen between full screen and a resizable window, on the
// same surface. With no window manager on the X display the window covers
// the screen itself, or takes the size above in its middle.
void display_toggle_fullscreen(void);

// The size the desktop gave the window (SDL_VIDEORESIZE), in pixels: the
// first window that leaves full screen asks for its size, as above, once
// the desktop has given it the mode's own.
void display_window_resized(int w, int h);

// Sets the gamma the next frames are shown with: in the frame itself, or
// with display_gamma_ramps through SDL_SetGamma with the same value for red,
// green and blue (at or below 0 sent as 0).
void display_set_gamma(float gamma);

// Applies the software gamma if it is in use, then SDL_Flip(screen).
void display_flip(void);

// Applies the curve SDL 1.2 computes for `gamma` to every pixel of a
// 16-bit surface (0 or below: black; 1.0: identity).
void display_apply_gamma(SDL_Surface *surface, float gamma);

// True when gamma is done in software: always, unless display_gamma_ramps
// is set and the display took the last ramp.
extern bool display_software_gamma;
// Gamma goes to the display's ramps, where SDL can set them (false: into
// the frame). Start-up sets it for KIVUREL_GAMMA=hardware.
extern bool display_gamma_ramps;
// Forces software gamma even with display_gamma_ramps (capture, tests).
extern bool display_force_software_gamma;
// Lets the gamma pass use the CPU's vector instructions where it has them
// (see gamma_avx512.h); cleared, every pixel goes through one lookup table.
// Both give the same pixels.
extern bool display_gamma_vectors;
// The gamma last requested, as the display should show it.
extern float display_gamma;

// Every gamma request in order, while display_record_clock points at a
// clock (tests point it at demo_time); each is stamped with its reading.
struct GammaCall {
    float demo_time;  // centiseconds, when the call was made
    float gamma;
    double steady_s;  // seconds on the steady clock, when the call was made
};
extern const float *display_record_clock;   // centiseconds; null: no recording
extern std::vector<GammaCall> display_gamma_calls;
// Seconds on the steady clock, as GammaCall::steady_s is stamped.
double display_steady_seconds(void);
