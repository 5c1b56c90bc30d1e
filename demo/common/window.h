// The examples' window: SDL's video and a software screen, or a clear stop where there is no
// display to show it on.
#ifndef VEXLET_DEMO_WINDOW_H
#define VEXLET_DEMO_WINDOW_H

#include <SDL.h>

namespace demo {

// Starts SDL's video and opens program's window, a w x h software screen at 16 bits. Null, with
// what is wrong said on stderr and SDL shut down, when SDL fails; and when there is no display:
// the video cannot start, or SDL, not told a driver in SDL_VIDEODRIVER, fell back from a display
// it could not open to drawing in the text console (Debian's SDL 1.2 does, with caca or aalib).
SDL_Surface* OpenWindow(const char* program, int w, int h);

// Whether SDL picked a driver that draws on a console instead of in a window, by its name.
bool ConsoleDriver(const char* name);

}  // namespace demo

#endif
