// The examples' window.
#include "window.h"

#include <strings.h>

#include <cstdlib>

#include "problem.h"

namespace demo {

bool WindowlessDriver(const char* name) {
    // SDL 1.2's console drivers; SDL2's (under the compatibility SDL 1.2), which falls back to
    // drawing off screen; and a driver that draws nowhere.
    static const char* const kWindowless[] = {
        "aalib",  "caca",  "fbcon", "directfb", "svgalib",   "ggi",  "vgl",
        "wscons", "ps2gs", "ps3",   "kmsdrm",   "offscreen", "dummy"};
    for (const char* windowless : kWindowless)
        if (!strcasecmp(name, windowless)) return true;
    return false;
}

SDL_Surface* OpenWindow(const char* program, int w, int h) {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        NoDisplay(program);  // no video driver found a display, or the one asked for did not
        return nullptr;
    }
#ifndef __EMSCRIPTEN__
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool chosen = asked && *asked;
    char driver[32] = "";
    if (!chosen && SDL_VideoDriverName(driver, sizeof driver) && WindowlessDriver(driver)) {
        SDL_ClearError();  // the video started: what SDL's error holds is not why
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
