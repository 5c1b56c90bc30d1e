// The record that the sprites holding one sheet share, and that the sprites drawing one shadow
// share: the surface, its description for painting (paint/painter.h) and, for a sheet, whether
// BuildMask switched painting on and its opacity mask with what the mask was built from, and which
// of its frames the mask shows clear.
#ifndef VEXLET_SHEET_RECORD_H
#define VEXLET_SHEET_RECORD_H

#include <utility>

#include "Vexlet.h"
#include "overlap/clear_frames.h"
#include "overlap/overlap.h"
#include "paint/painter.h"
#include "platform.h"

// Held by every sprite on the sheet (or drawing the shadow), each with its own reference to the
// surface; the last of them deletes the record. A sprite whose m_Surface (or m_Shadow) is not the
// record's surface does not use it.
struct Vexlet::SheetRecord {
    int users = 1;
    const SDL_Surface* surface;
    vexlet_draw::Source source;  // described at the first Draw
    bool painted = false;        // BuildMask switched painting on (a sheet's record only)

    // The mask answers only while the sheet is still as it was built from.
    vexlet_overlap::Mask mask;
    const void* pixels = nullptr;
    int pitch = 0, w = 0, h = 0, bpp = 0;
    Uint32 key = 0;
    vexlet_overlap::ClearFrames clear;  // of this mask, for the frames of the sprite that built it

    explicit SheetRecord(const SDL_Surface* s) : surface(s) {}

    // Takes the mask of the record's sheet as it is now.
    void Remember(vexlet_overlap::Mask&& m) {
        clear.Forget();
        mask = std::move(m);
        pixels = surface->pixels;
        pitch = surface->pitch;
        w = surface->w;
        h = surface->h;
        bpp = surface->format->BitsPerPixel;
        key = vexlet_platform::Key(surface);
    }

    bool Current(const SDL_Surface* s) const {
        return !mask.Empty() && s == surface && s->pixels == pixels && s->pitch == pitch &&
               s->w == w && s->h == h && s->format->BitsPerPixel == bpp &&
               vexlet_platform::Key(s) == key;
    }
};

// Reads only the sprite's frame fields and the shared record where the frame is not clear, which
// is nearly always; the sheet is asked whether the mask is still its own only where it is.
inline bool Vexlet::FrameKnownClear() const {
    return m_Sheet && m_Sheet->clear.IsClear(m_BlockWidth, m_BlockHeight, m_PixelWidth, m_Frame) &&
           m_Surface && m_Sheet->Current(m_Surface);
}

#endif
