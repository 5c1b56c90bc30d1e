// The examples' passes: the clock between them and their loop, which runs one pass per browser
// frame in a browser, where the picture that D saves is offered as a download (on a desktop, a
// loop and SDL's own SDL_SaveBMP); and how they report a problem.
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

// The seconds between one pass and the one before, from SDL's tick count; 0 for the first pass.
class PassClock {
public:
    double Seconds(Uint32 now) {
        // Unsigned subtraction keeps the true difference across the 49-day wrap of the tick count.
        const double seconds = started_ ? static_cast<Uint32>(now - last_) / 1000.0 : 0.0;
        started_ = true;
        last_ = now;
        return seconds;
    }

private:
    Uint32 last_ = 0;
    bool started_ = false;
};

// Writes "Problem: " and SDL's error on stderr, shuts SDL down and returns 1, the status with
// which the examples end when SDL or a picture fails them.
int Problem();

}  // namespace demo

#endif
