// What the examples do differently in a browser: their loop runs one pass per browser frame, and
// the picture that D saves is offered as a download. On a desktop these are a loop and SDL's own
// SDL_SaveBMP.
#ifndef VEXLET_DEMO_PASSES_H
#define VEXLET_DEMO_PASSES_H

#include <SDL.h>

namespace demo {

// Calls pass(state) until it returns false, waiting pauseMs between passes on a desktop. In a
// browser it is called once per frame after this returns to the browser, which it does without
// returning to the caller: state must then live on the heap or in static storage.
void RunPasses(bool (*pass)(void* state), void* state, Uint32 pauseMs);

// Saves the screen's picture in file, as SDL_SaveBMP does (0, or -1 with SDL's error set). In a
// browser, where no file can be written, it offers the picture as a PNG download named after file
// instead, or says why it cannot.
int SavePicture(SDL_Surface* screen, const char* file);

}  // namespace demo

#endif
