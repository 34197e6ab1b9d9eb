// The frame step of each scene. The main loop runs the one whose window
// holds demo_time, on the freshly cleared screen.
#pragma once

void opening_logo_step(void);    // 500 < t <= 1500
void credits_roll_step(void);    // 1500 < t < 5000
void wave_windows_step(void);    // 5000 <= t < 6000
void starfield_step(void);       // 6000 <= t < 7900
void scroller_step(void);        // 7900 <= t < 11000
void tunnel_mascot_step(void);   // 11000 <= t < 14000
void tunnel_grass_step(void);    // 14000 <= t < 14800
void grass_frames_step(void);    // 14800 <= t < 15000
void fade_picture_step(void);    // 15000 <= t < 16500
void end_roll_step(void);        // 16500 <= t < 19200
