// The examples' checks of the sheets they load.
#include "sheets.h"

#include <cstdio>
#include <cstring>

namespace demo {

bool Loaded(const Vexlet& v, const char* file) {
    if (v.m_Surface) return true;
    // Classic SDL's message names the file, the compatibility SDL 1.2's may not.
    if (!std::strstr(SDL_GetError(), file)) {
        char reason[256];
        std::snprintf(reason, sizeof reason, "%s", SDL_GetError());
        SDL_SetError("%s: %s", file, reason);
    }
    return false;
}

bool Holds(const Vexlet& v, const char* file, int w, int h, int count) {
    const SDL_Surface* s = v.m_Surface;
    if (count == 0 ? s->w >= w && s->h >= h : (s->w / w) * (s->h / h) >= count) return true;
    // SDL 1.2's own formatting takes five arguments at most.
    char problem[160];
    if (count == 0)
        std::snprintf(problem, sizeof problem,
                      "%s is %d x %d pixels; it must cover the %d x %d window", file, s->w, s->h, w,
                      h);
    else
        std::snprintf(problem, sizeof problem,
                      "%s is %d x %d pixels; it must hold %d frames of %d x %d", file, s->w, s->h,
                      count, w, h);
    SDL_SetError("%s", problem);
    return false;
}

}  // namespace demo
