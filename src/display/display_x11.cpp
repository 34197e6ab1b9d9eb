// SDL 1.2 resizes a window only with a new video mode, which would give the
// screen surface the window's size. The request goes to X directly; SDL
// learns the size the window manager gives from its configure events, so
// its idea of the window never parts from the real one (SDL_SetWindowSize
// would record a size a tiling window manager refuses).
#include "display/display_x11.h"

#include "display/display_library.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>   // the types; Xlib itself is loaded by SDL

void *display_x11_function(const char *name)
{
    return display_loaded_function("libX11.so.6", name);
}

// The X display and window SDL draws through; false on any other driver.
static bool x11_window(SDL_SysWMinfo *info)
{
    SDL_VERSION(&info->version);
    return SDL_GetWMInfo(info) > 0 && info->subsystem == SDL_SYSWM_X11;
}

bool display_x11_place_window(int x, int y, int w, int h)
{
    SDL_SysWMinfo info;
    if (!x11_window(&info))
        return false;
    auto move_resize = (int (*)(Display *, Window, int, int, unsigned, unsigned))display_x11_function("XMoveResizeWindow");
    auto flush = (int (*)(Display *))display_x11_function("XFlush");
    if (!move_resize || !flush)
        return false;
    info.info.x11.lock_func();
    move_resize(info.info.x11.display, info.info.x11.window, x, y, (unsigned)w, (unsigned)h);
    flush(info.info.x11.display);
    info.info.x11.unlock_func();
    return true;
}

// An EWMH window manager (every one SDL can ask for full screen) names its
// own window in this property of the root window while it runs.
bool display_x11_window_manager_absent(void)
{
    SDL_SysWMinfo info;
    if (!x11_window(&info))
        return false;
    auto intern_atom = (Atom(*)(Display *, const char *, Bool))display_x11_function("XInternAtom");
    auto get_property = (int (*)(Display *, Window, Atom, long, long, Bool, Atom, Atom *, int *, unsigned long *,
                                 unsigned long *, unsigned char **))display_x11_function("XGetWindowProperty");
    auto free_data = (int (*)(void *))display_x11_function("XFree");
    if (!intern_atom || !get_property || !free_data)
        return false;
    info.info.x11.lock_func();
    Display *display = info.info.x11.display;
    Atom check = intern_atom(display, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char *data = nullptr;
    if (check != None)
        get_property(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                     &left, &data);
    info.info.x11.unlock_func();
    if (data)
        free_data(data);
    return type != XA_WINDOW || count != 1;
}

bool display_x11_ask_again_if_screen_sized(void)
{
    SDL_SysWMinfo info;
    if (!x11_window(&info))
        return false;
    auto get_attributes = (int (*)(Display *, Window, XWindowAttributes *))display_x11_function("XGetWindowAttributes");
    auto resize = (int (*)(Display *, Window, unsigned, unsigned))display_x11_function("XResizeWindow");
    auto flush = (int (*)(Display *))display_x11_function("XFlush");
    if (!get_attributes || !resize || !flush)
        return false;
    info.info.x11.lock_func();
    XWindowAttributes window;
    bool screen_sized = get_attributes(info.info.x11.display, info.info.x11.window, &window) &&
                        window.width == WidthOfScreen(window.screen) && window.height == HeightOfScreen(window.screen);
    if (screen_sized) {
        resize(info.info.x11.display, info.info.x11.window, (unsigned)window.width, (unsigned)window.height);
        flush(info.info.x11.display);
    }
    info.info.x11.unlock_func();
    return screen_sized;
}
