// Where two sprites' frames meet in their sheets: the frame cells, the overlap that the pixel
// tests scan, the locks they take and the question put to masks or pixels. Inline: for small
// frames this geometry costs more than the masks' answer.
#ifndef VEXLET_CONTACT_H
#define VEXLET_CONTACT_H

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "Vexlet.h"
#include "base/compiler.h"
#include "base/depth.h"
#include "frame_rect.h"
#include "overlap/overlap.h"
#include "pixel_access.h"
#include "platform.h"

namespace vexlet_contact {

// The sprite's own fields allow a frame cell: a sheet, a frame of some size, a frame number of
// the sheet's rows. Without them FrameCell says no, and so does every pixel test of the sprite.
inline bool MayHaveFrameCell(const Vexlet& s) {
    return s.m_Surface && s.m_BlockWidth > 0 && s.m_BlockHeight > 0 && s.m_Frame >= 0 &&
           s.m_PixelWidth >= s.m_BlockWidth;
}

// Sheet coordinates of the sprite's current frame, when that frame lies wholly inside its sheet:
// the scan may then read any pixel of the frame without leaving the sheet.
inline bool FrameCell(const Vexlet& s, Uint32* x, Uint32* y) {
    if (!MayHaveFrameCell(s)) return false;
    // Unsigned 32-bit divisions, and none for a frame of the first row: the pixel tests run this
    // for both sprites on every call, and a 64-bit division costs more than a small frame's test.
    const long long frame = s.m_Frame;
    long long cx = frame * s.m_BlockWidth, cy = 0;
    if (cx + s.m_BlockWidth > s.m_PixelWidth) {  // not in the first row
        const Uint32 perRow =
            static_cast<Uint32>(s.m_PixelWidth) / static_cast<Uint32>(s.m_BlockWidth);
        const Uint32 row = static_cast<Uint32>(frame) / perRow;
        cx = static_cast<long long>(static_cast<Uint32>(frame) - row * perRow) * s.m_BlockWidth;
        cy = static_cast<long long>(row) * s.m_BlockHeight;
    }
    if (cx + s.m_BlockWidth > s.m_Surface->w || cy + s.m_BlockHeight > s.m_Surface->h) return false;
    *x = static_cast<Uint32>(cx);
    *y = static_cast<Uint32>(cy);
    return true;
}

// One axis of two frames' overlap: where it starts in each frame, how long it is and where it
// starts in the world. Frames that only touch have an overlap of length 0. Which frame comes first
// does not matter: the pixels that meet are the same.
struct Span {
    Uint32 inA, inB, length;
    int64_t world;
};

// From the edges of the two rectangles, so that a rectangle squeezed by saturation far out
// overlaps nothing it does not reach.
inline Span Axis(int64_t a, int64_t aEnd, int64_t b, int64_t bEnd) {
    const int64_t start = std::max(a, b), end = std::min(aEnd, bEnd);
    const Uint32 length = end > start ? static_cast<Uint32>(end - start) : 0;
    return {static_cast<Uint32>(start - a), static_cast<Uint32>(start - b), length, start};
}

// Where the frames of a and b overlap, when some pixel there could be opaque in both: the
// overlap's first pixel in each sheet and in the world, its size and the sheets' depth.
struct Contact {
    const Vexlet* a;
    const Vexlet* b;
    Uint32 aX, aY, bX, bY;
    Uint32 width, height;
    int depth;
    int64_t worldX, worldY;
};

// Inlined into each pixel test: for small frames the geometry costs more than the masks' test.
VEXLET_ALWAYS_INLINE bool FindContact(const Vexlet* a, const Vexlet* b, Contact* c) {
    if (!b || b == a) return false;
    const vexlet_frame::Rect ra = vexlet_frame::Of(*a), rb = vexlet_frame::Of(*b);
    if (vexlet_frame::Apart(ra, rb)) return false;
    // Outside these limits the scan would read outside a sheet.
    Uint32 aCellX, aCellY, bCellX, bCellY;
    if (!FrameCell(*a, &aCellX, &aCellY) || !FrameCell(*b, &bCellX, &bCellY)) return false;
    const int depth = a->m_Surface->format->BitsPerPixel;
    if (vexlet_depth::BytesPerPixel(depth) == 0 || b->m_Surface->format->BitsPerPixel != depth)
        return false;

    const Span x = Axis(ra.left, ra.right, rb.left, rb.right);
    const Span y = Axis(ra.top, ra.bottom, rb.top, rb.bottom);
    *c = {a,        b,        aCellX + x.inA, aCellY + y.inA, bCellX + x.inB, bCellY + y.inB,
          x.length, y.length, depth,          x.world,        y.world};
    return x.length > 0 && y.length > 0;
}

// The pixel scan locks both sheets whether or not SDL asks for it: the first, then the second
// unless it is the same sheet.
using SheetLocks = vexlet_pixels::SurfaceLocks<vexlet_pixels::LockPolicy::kAlways>;

// Asks a question of the contact: of the two masks when both sheets have a current one, without a
// lock; otherwise of the pixels, with both sheets locked (a failed lock answers no).
template <typename Result, typename OnMasks, typename OnPixels>
Result Ask(const Contact& c, const vexlet_overlap::Mask* aMask, const vexlet_overlap::Mask* bMask,
           OnMasks onMasks, OnPixels onPixels) {
    if (aMask && bMask)
        return onMasks(
            vexlet_overlap::MaskOverlap{aMask, bMask, c.aX, c.aY, c.bX, c.bY, c.width, c.height});
    SDL_Surface* aSheet = c.a->m_Surface;
    SDL_Surface* bSheet = c.b->m_Surface;
    const SheetLocks locks(aSheet, bSheet);
    if (!locks.ok()) return Result();
    const int B = static_cast<int>(vexlet_depth::BytesPerPixel(c.depth));
    vexlet_overlap::PixelOverlap o;
    o.first = static_cast<const Uint8*>(aSheet->pixels) + c.aY * static_cast<long>(aSheet->pitch) +
              B * c.aX;
    o.second = static_cast<const Uint8*>(bSheet->pixels) + c.bY * static_cast<long>(bSheet->pitch) +
               B * c.bX;
    o.firstPitch = aSheet->pitch;
    o.secondPitch = bSheet->pitch;
    o.width = c.width;
    o.height = c.height;
    o.firstKey = vexlet_platform::Key(aSheet);
    o.secondKey = vexlet_platform::Key(bSheet);
    return onPixels(o);
}

}  // namespace vexlet_contact

#endif
