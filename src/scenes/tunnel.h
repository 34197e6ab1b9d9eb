// The tunnel: two frames flickering over the whole screen, with a swaying
// mascot in its first window and then, in its second, with swaying grass and
// random grass stamps piling up on stamp_canvas.
#pragma once

extern float tunnel_timer;      // grows 0.3 per centisecond; flips tunnel_sign at 2.0
extern int tunnel_sign;         // +1 shows tunnel_frame_b, -1 tunnel_frame_a
extern float mascot_countdown;  // runs down from 50 after 13000, ending the alternation
extern float mascot_timer;      // grows 0.3 per centisecond while the countdown runs
extern int mascot_sign;         // during the alternation: +1 squirrel, -1 duck
