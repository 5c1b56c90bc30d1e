// The examples' loop: one pass after another on a desktop, one pass per browser frame in a
// browser.
#ifndef VEXLET_DEMO_LOOP_H
#define VEXLET_DEMO_LOOP_H

#include <SDL.h>

namespace demo {

// Calls pass(state) until it returns false, waiting pauseMs between passes on a desktop. In a
// browser it is called once per frame after this returns to the browser, which it does without
// returning to the caller: state must then live on the heap or in static storage.
void RunPasses(bool (*pass)(void* state), void* state, Uint32 pauseMs);

}  // namespace demo

#endif
