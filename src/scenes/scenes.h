// The frame step of each scene. The main loop runs the one whose window in
// the schedule (driver/schedule.h) holds demo_time, on the freshly cleared
// screen.
#pragma once

void opening_logo_step(void);
void credits_roll_step(void);
void wave_windows_step(void);
void starfield_step(void);
void scroller_step(void);
void tunnel_mascot_step(void);
void tunnel_grass_step(void);
void grass_frames_step(void);
void fade_picture_step(void);
void end_roll_step(void);
