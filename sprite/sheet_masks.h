// The record that the sprites holding one sheet share: the sheet's opacity mask and what it was
// built from, so that the mask answers only while the sheet is still so.
#ifndef VEXLET_SHEET_MASKS_H
#define VEXLET_SHEET_MASKS_H

#include <utility>

#include "Vexlet.h"
#include "overlap.h"
#include "platform.h"

// A sheet's mask and what it was built from: it answers only while the sheet is still so. Shared
// by the sprites that hold the sheet; the last of them deletes it.
struct Vexlet::SheetMasks {
    int users = 1;
    vexlet_overlap::Mask mask;
    const SDL_Surface* surface = nullptr;
    const void* pixels = nullptr;
    int pitch = 0, w = 0, h = 0, bpp = 0;
    Uint32 key = 0;

    // Takes the mask of s as it is now.
    void Remember(vexlet_overlap::Mask&& m, const SDL_Surface* s) {
        mask = std::move(m);
        surface = s;
        pixels = s->pixels;
        pitch = s->pitch;
        w = s->w;
        h = s->h;
        bpp = s->format->BitsPerPixel;
        key = vexlet_platform::Key(s);
    }

    bool Current(const SDL_Surface* s) const {
        return !mask.Empty() && s == surface && s->pixels == pixels && s->pitch == pitch &&
               s->w == w && s->h == h && s->format->BitsPerPixel == bpp &&
               vexlet_platform::Key(s) == key;
    }
};

#endif
