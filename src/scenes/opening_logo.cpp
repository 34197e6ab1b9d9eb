// The opening logo slide.
#include "scenes/opening_logo.h"
#include "scenes/scenes.h"
#include "assets/asset_handles.h"
#include "clock/demo_clock.h"
#include "display/display.h"
#include "scenes/scene_blit.h"

float logo_y = -340.0f;

const float LOGO_SPEED = 2.0f;        // pixels per centisecond
const float LOGO_REST_ROW = 80.0f;    // centres the 240-pixel logo
const float LOGO_REST_END = 1300.0f;  // centiseconds
const float LOGO_EXIT_ROW = 400.0f;   // the logo lies wholly below the screen
const float LOGO_EXIT_END = 1500.0f;  // centiseconds

void opening_logo_step(void)
{
    logo_y = logo_y + LOGO_SPEED * frame_delta;
    if (logo_y >= LOGO_REST_ROW && demo_time < LOGO_REST_END)
        logo_y = LOGO_REST_ROW;
    if (logo_y >= LOGO_EXIT_ROW && demo_time < LOGO_EXIT_END)
        logo_y = LOGO_EXIT_ROW;
    int row = 0;
    if (scene_coordinate(logo_y, &row))
        scene_blit(opening_logo, screen, 0, row);
}
