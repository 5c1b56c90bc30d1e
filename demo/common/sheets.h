// The examples' checks of the sheets they load: each problem names the file and what is wrong.
#ifndef VEXLET_DEMO_SHEETS_H
#define VEXLET_DEMO_SHEETS_H

#include "Vexlet.h"

namespace demo {

// Whether the sprite has its sheet; if not, false, and SDL's error names the file.
bool Loaded(const Vexlet& v, const char* file);

// Whether the sprite's sheet holds what the program draws from it: count frames of w x h, or
// (count 0) one frame covering a window of w x h. If not, false, and SDL's error names the file,
// its size and what it must hold.
bool Holds(const Vexlet& v, const char* file, int w, int h, int count);

}  // namespace demo

#endif
