// The contact sheet: the frame from the middle of each scene's window, at
// full size, in a three by three grid, each under a label in the demo's own
// grid font.
#include "capture.h"
#include "driver/demo.h"
#include "driver/schedule.h"
#include "text/grid_font.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

// One cell per scene, at the middle of its window; the two windows of a
// scene that runs in two stretches share a cell.
struct SheetCell {
    double time;          // seconds
    std::string label;    // the scene's name in capitals
};

static const std::vector<SheetCell> &sheet_cells(void)
{
    static std::vector<SheetCell> cells;
    if (!cells.empty())
        return cells;
    for (int i = 0; i < SCENE_WINDOW_COUNT; i++) {
        const SceneWindow &w = SCENE_WINDOWS[i];
        float from = w.from;
        if (i > 0 && strcmp(w.name, SCENE_WINDOWS[i - 1].name) == 0) {
            from = SCENE_WINDOWS[i - 1].from;
            cells.pop_back();
        }
        std::string label = w.name;
        for (char &c : label)
            c = (char)toupper((unsigned char)c);
        cells.push_back({(from + w.to) / 200.0, label});
    }
    return cells;
}

enum {
    SHEET_COLUMNS = 3,
    SHEET_GAP = 16,       // pixels around and between the cells
    SHEET_LABEL = 24,     // pixels of label above each frame
};

static SDL_Surface *sheet;   // 16-bit like the screen, made with the first frame

int capture_sheet_count(void)
{
    return (int)sheet_cells().size();
}

double capture_sheet_time(int index)
{
    return sheet_cells()[index].time;
}

static int sheet_rows(void)
{
    return (capture_sheet_count() + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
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
    snprintf(label, sizeof label, "%d %s %.2fS", index + 1, sheet_cells()[index].label.c_str(),
             sheet_cells()[index].time);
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
