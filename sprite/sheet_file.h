// A frame sheet read from a BMP file and converted to the display's format, with the checks that
// keep SDL 1.2's loader and converter away from files they mishandle.
#ifndef VEXLET_SHEET_FILE_H
#define VEXLET_SHEET_FILE_H

#include <SDL.h>

namespace vexlet_sheet {

// The sheet in the display's format, or null (SDL's error says why) when the file cannot be read
// as an image, holds fewer bytes than its own headers, has no pixels or a format SDL cannot
// convert, or the conversion fails. A video mode must be set.
SDL_Surface* Load(const char* filename);

}  // namespace vexlet_sheet

#endif
