// The examples' D key: the screen's picture saved as a BMP on a desktop, offered as a PNG
// download in a browser.
#ifndef VEXLET_DEMO_PICTURE_H
#define VEXLET_DEMO_PICTURE_H

#include <SDL.h>

namespace demo {

// Saves the screen's picture in file, as SDL_SaveBMP does (0, or -1 with SDL's error set). In a
// browser, where no file can be written, it offers the picture as a PNG download named after file
// instead, or says why it cannot.
int SavePicture(SDL_Surface* screen, const char* file);

}  // namespace demo

#endif
