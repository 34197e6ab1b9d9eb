#include "driver/sdl2.h"

#include <dlfcn.h>

void *sdl2_function(const char *name)
{
    void *sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOLOAD | RTLD_NOW);
    if (!sdl2)
        return nullptr;
    void *function = dlsym(sdl2, name);
    dlclose(sdl2);  // only drops the count this call took: sdl12-compat keeps it loaded
    return function;
}
