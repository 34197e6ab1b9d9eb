#include "display/display_library.h"

#include <dlfcn.h>

void *display_loaded_function(const char *library, const char *name)
{
    void *handle = dlopen(library, RTLD_NOLOAD | RTLD_NOW);
    if (!handle)
        return nullptr;
    void *function = dlsym(handle, name);
    dlclose(handle);  // only drops the count this call took: SDL keeps it loaded
    return function;
}

void *display_sdl2_function(const char *name)
{
    return display_loaded_function("libSDL2-2.0.so.0", name);
}
