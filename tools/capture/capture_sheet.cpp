// The contact sheet: the frame from the middle of each scene's window, at
// full size, in a three by three grid, each under a label in the demo's own
// grid font.
#include "capture.h"
#include "driver/demo.h"
#include "text/grid_font.h"

#include <cstdio>

struct SheetScene {
    double time;          // seconds: the middle of the scene's window
    const char *label;
};

static const SheetScene SHEET_SCENES[] = {
    {10.0, "OPENING LOGO"},  {32.5, "CREDITS ROLL"}, {55.0, "WAVE WINDOWS"},
    {69.5, "STARFIELD"},     {94.5, "SCROLLER"},     {129.0, "TUNNEL"},
    {149.0, "GRASS FRAMES"}, {157.5, "FADE PICTURE"}, {178.5, "END ROLL"},
};
enum {
    SHEET_COUNT = sizeof SHEET_SCENES / sizeof SHEET_SCENES[0],
    SHEET_COLUMNS = 3,
    SHEET_GAP = 16,       // pixels around and between the cells
    SHEET_LABEL = 24,     // pixels of label above each frame
};

static SDL_Surface *sheet;   // 16-bit like the screen, made with the first frame

int capture_sheet_count(void)
{
    return SHEET_COUNT;
}

double capture_sheet_time(int index)
{
    return SHEET_SCENES[index].time;
}

static int sheet_rows(void)
{
    return (SHEET_COUNT + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
}

static void sheet_make(SDL_Surface *frame)
{
    const SDL_PixelFormat *f = frame->format;
    int width = SHEET_COLUMNS * (DEMO_WIDTH + SHEET_GAP) + SHEET_GAP;
    int height = sheet_rows() * (SHEET_LABEL + DEMO_HEIGHT + SHEET_GAP) + SHEET_GAP;
    sheet = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, f->BitsPerPixel, f->Rmask, f->Gmask,
                                 f->Bmask, f->Amask);
    if (sheet)
        SDL_FillRect(sheet, nullptr, 0);
}

void capture_sheet_add(int index, SDL_Surface *frame)
{
    if (!sheet)
        sheet_make(frame);
    if (!sheet)
        return;
    int column = index % SHEET_COLUMNS, row = index / SHEET_COLUMNS;
    int x = SHEET_GAP + column * (DEMO_WIDTH + SHEET_GAP);
    int y = SHEET_GAP + row * (SHEET_LABEL + DEMO_HEIGHT + SHEET_GAP);
    char label[64];
    snprintf(label, sizeof label, "%d %s %.2fS", index + 1, SHEET_SCENES[index].label, SHEET_SCENES[index].time);
    draw_grid_text(x, y, label, sheet);
    SDL_Rect place = {(Sint16)x, (Sint16)(y + SHEET_LABEL), 0, 0};
    SDL_BlitSurface(frame, nullptr, sheet, &place);
}

bool capture_sheet_write(const std::string &path)
{
    if (!sheet) {
        capture_error("cannot make the contact sheet: %s", SDL_GetError());
        return false;
    }
    CaptureImage image;
    image.width = sheet->w;
    image.height = sheet->h;
    capture_scale(sheet, &image);
    return capture_write_png(image, path);
}
