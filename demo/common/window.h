// The examples' window: SDL's video and a software screen, or a clear stop where there is no
// display to show it on.
#ifndef VEXLET_DEMO_WINDOW_H
#define VEXLET_DEMO_WINDOW_H

#include <SDL.h>

namespace demo {

// Starts SDL's video and opens program's window, a w x h software screen at 16 bits. Null, with
// what is wrong said on stderr and SDL shut down, when SDL fails; and when there is no display:
// the video cannot start, or SDL, not told a driver in SDL_VIDEODRIVER, fell back from a display
// it could not open to a driver that shows no window (Debian's SDL 1.2 draws in the text console
// with caca or aalib, SDL2 under the compatibility SDL 1.2 off screen).
SDL_Surface* OpenWindow(const char* program, int w, int h);

// Whether a driver, by the name SDL gives it, shows no window: a console's, or none at all.
bool WindowlessDriver(const char* name);

}  // namespace demo

#endif
