// The credits roll.
#include "scenes/credits_roll.h"
#include "scenes/scenes.h"
#include "assets/asset_handles.h"
#include "clock/demo_clock.h"
#include "display/display.h"
#include "scenes/scene_blit.h"
#include "text/marker_font.h"

float credits_speed = 0.2f;
float hbar_x = -640.0f;
float vbar_y = -400.0f;
float portrait_x = -675.0f;
float portrait_hold = 150.0f;
int credits_phase = 0;
int credits_index = 0;

const float CREDITS_MOVE_RATE = 12.0f;     // bars and slide-in, times credits_speed: pixels per centisecond
const float CREDITS_LEAVE_RATE = 14.0f;    // slide-out, times credits_speed: pixels per centisecond
const float CREDITS_HOLD_RATE = 7.0f;      // rest countdown, times credits_speed: units per centisecond
const float CREDITS_HOLD = 150.0f;         // rest countdown of each new credit
const float VBAR_REST_Y = 0.0f;            // pixels
const float PORTRAIT_REST_X = 0.0f;        // pixels
const float PORTRAIT_GONE_X = -678.0f;     // at or left of it a leaving portrait is gone

const CreditRow CREDIT_ROWS[CREDIT_COUNT] = {
    {50, "elite coding: dron"},
    {50, "3d-art rendering: tavi"},
    {50, "planning: lumbo"},
    {50, "composing & organizing: kelmot"},
    {30, "drawing: rustavin"},
};

// Blits the whole image with its top-left corner at (x, y), each truncated
// toward zero.
static void credits_blit(SDL_Surface *image, float x, float y)
{
    int column = 0, row = 0;
    if (scene_coordinate(x, &column) && scene_coordinate(y, &row))
        scene_blit(image, screen, column, row);
}

// Every motion of the frame: the bars, the portrait sliding in or out, the
// rest's countdown. The rest and the slide-out each test the countdown as it
// was before this frame.
static void credits_move(void)
{
    const float step = credits_speed * CREDITS_MOVE_RATE * frame_delta;
    hbar_x = hbar_x + step;
    vbar_y = vbar_y + step;
    const bool resting = portrait_hold > 0.0f;
    if (credits_phase == 0)
        portrait_x = portrait_x + step;
    if (credits_phase == 1 && !resting)
        portrait_x = portrait_x - credits_speed * CREDITS_LEAVE_RATE * frame_delta;
    if (credits_phase == 1 && resting)
        portrait_hold = portrait_hold - credits_speed * CREDITS_HOLD_RATE * frame_delta;
}

// After the motion: the bars and the portrait stop at their rest positions,
// and the phase and the credit change.
static void credits_settle(void)
{
    if (hbar_x >= CREDITS_HBAR_REST_X)
        hbar_x = CREDITS_HBAR_REST_X;
    if (vbar_y >= VBAR_REST_Y)
        vbar_y = VBAR_REST_Y;
    if (portrait_x >= PORTRAIT_REST_X && credits_phase == 0) {
        portrait_x = PORTRAIT_REST_X;
        credits_phase = 1;
    }
    // The next portrait slides in from where this one left.
    if (portrait_x <= PORTRAIT_GONE_X && credits_phase == 1) {
        credits_index = credits_index + 1;
        credits_phase = 0;
        portrait_hold = CREDITS_HOLD;
    }
}

static void credits_draw(void)
{
    if (credits_index != CREDITS_TITLE_INDEX) {
        credits_blit(bar_vertical, (float)CREDITS_VBAR_X, vbar_y);
        credits_blit(bar_horizontal, hbar_x, (float)CREDITS_HBAR_Y);
    }
    if (credits_index >= 0 && credits_index < CREDIT_COUNT) {
        const CreditRow &row = CREDIT_ROWS[credits_index];
        credits_blit(credit_portraits[credits_index], portrait_x, (float)row.portrait_y);
        if (label_font)
            font_printf(screen, label_font, CREDITS_LABEL_X, CREDITS_LABEL_Y, row.label);
    }
    if (credits_index == CREDITS_TITLE_INDEX)
        credits_blit(title_picture, 0.0f, 0.0f);
}

void credits_roll_step(void)
{
    credits_move();
    credits_settle();
    credits_draw();
}
