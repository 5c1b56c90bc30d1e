// The examples' window.
#include "window.h"

#include <strings.h>

#include <cstdlib>

#include "problem.h"

namespace demo {

bool ConsoleDriver(const char* name) {
    // SDL 1.2's console drivers, and SDL2's, under the compatibility SDL 1.2.
    static const char* const kConsole[] = {"aalib", "caca",   "fbcon", "directfb", "svgalib", "ggi",
                                           "vgl",   "wscons", "ps2gs", "ps3",      "kmsdrm"};
    for (const char* console : kConsole)
        if (!strcasecmp(name, console)) return true;
    return false;
}

SDL_Surface* OpenWindow(const char* program, int w, int h) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool chosen = asked && *asked;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        NoDisplay(program);  // no video driver found a display, or the one asked for did not
        return nullptr;
    }
#ifndef __EMSCRIPTEN__
    char driver[32] = "";
    if (!chosen && SDL_VideoDriverName(driver, sizeof driver) && ConsoleDriver(driver)) {
        NoDisplay(program);
        return nullptr;
    }
#endif
    // A software screen: the class paints its sprites into one itself, and SDL's X11 driver
    // gives no other kind.
    SDL_Surface* screen = SDL_SetVideoMode(w, h, 16, SDL_SWSURFACE);
    if (!screen) Problem();
    return screen;
}

}  // namespace demo
