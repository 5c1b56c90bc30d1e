// A clock the tests set: the test binary links with -Wl,--wrap=SDL_GetTicks, and while fake is
// true every SDL_GetTicks in it, the program's included, reads ticks. Include in one file only.
#ifndef VEXLET_TEST_FAKE_CLOCK_H
#define VEXLET_TEST_FAKE_CLOCK_H

#include <SDL.h>

namespace testing_clock {
inline bool fake = false;
inline Uint32 ticks = 0;
}  // namespace testing_clock

extern "C" Uint32 __real_SDL_GetTicks();
extern "C" Uint32 __wrap_SDL_GetTicks() {
    return testing_clock::fake ? testing_clock::ticks : __real_SDL_GetTicks();
}

#endif
