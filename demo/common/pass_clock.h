// The examples' clock: the seconds between one pass of their loop and the one before.
#ifndef VEXLET_DEMO_PASS_CLOCK_H
#define VEXLET_DEMO_PASS_CLOCK_H

#include <SDL.h>

namespace demo {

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

}  // namespace demo

#endif
