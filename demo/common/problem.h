// How the examples report what stops them: SDL's error, or the display they could not open.
#ifndef VEXLET_DEMO_PROBLEM_H
#define VEXLET_DEMO_PROBLEM_H

namespace demo {

// Writes "Problem: " and SDL's error on stderr, shuts SDL down and returns 1, the status with
// which the examples end when SDL or a picture fails them.
int Problem();

// Writes on stderr SDL's error, if any, that program found no display to open its window on, what
// DISPLAY holds and how to run it without one (xvfb-run, or SDL_VIDEODRIVER=dummy), shuts SDL
// down and returns 1.
int NoDisplay(const char* program);

}  // namespace demo

#endif
