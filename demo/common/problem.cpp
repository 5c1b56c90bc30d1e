// How the examples report what stops them.
#include "problem.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace demo {

// Reports on stderr why a program cannot go on, reading SDL's error before SDL_Quit, and returns 1
// for use as an exit status.
int Problem() {
    std::fprintf(stderr, "Problem: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
}

int NoDisplay(const char* program) {
    // SDL's reason, where it gave one, after what it means here.
    char reason[256] = "";
    // With no SDL error, reason stays empty and the %s in either message below adds nothing; a
    // long error is cut to fit the buffer.
    if (*SDL_GetError()) std::snprintf(reason, sizeof reason, " (%s)", SDL_GetError());
    const char* display = std::getenv("DISPLAY");
    // A DISPLAY that is set but empty counts as not set.
    if (display && *display)
        std::fprintf(stderr,
                     "Problem: %s needs a display, and none could be opened: DISPLAY is "
                     "\"%s\"%s.\n",
                     program, display, reason);
    else
        std::fprintf(stderr,
                     "Problem: %s needs a display, and there is none: DISPLAY is not set%s.\n",
                     program, reason);
    std::fprintf(stderr,
                 "Run it on a desktop (an X display), or in a virtual one: xvfb-run %s\n"
                 "(or with SDL_VIDEODRIVER=dummy, which shows nothing).\n",
                 program);
    SDL_Quit();
    return 1;
}

}  // namespace demo
