// The record that the sprites holding one sheet share: the sheet's opacity mask and what it was
// built from, so that the mask answers only while the sheet is still so; and which frames the
// mask shows without an opaque pixel, so that the groups' pixel sweeps leave those out.
#ifndef VEXLET_SHEET_MASKS_H
#define VEXLET_SHEET_MASKS_H

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "Vexlet.h"
#include "overlap.h"
#include "platform.h"

namespace vexlet_masks {

// The frames of one frame size and row length (the sprite's m_BlockWidth, m_BlockHeight and
// m_PixelWidth, as FrameCell numbers them) that hold no opaque pixel in a mask: a bit each.
// Built with the mask for the sprite that built it; other sizes find nothing here.
class ClearFrames {
public:
    // False, with nothing known, where the frames do not tile the mask or memory runs out.
    bool Build(const vexlet_overlap::Mask& m, int w, int h, int pixelWidth) {
        Forget();
        if (w <= 0 || h <= 0 || pixelWidth < w || static_cast<uint32_t>(pixelWidth) > m.Width())
            return false;
        const uint32_t perRow = static_cast<uint32_t>(pixelWidth / w);
        const uint32_t rows = m.Height() / static_cast<uint32_t>(h);
        const uint64_t frames = uint64_t{perRow} * rows;
        // As many frames as pixels at most (the rows are no wider than the mask), so no more bits
        // than the mask has.
        m_bits.reset(new (std::nothrow) uint64_t[(frames + 63) / 64]());
        if (!m_bits) return false;
        for (uint64_t f = 0; f < frames; ++f) {
            const uint32_t x = static_cast<uint32_t>(f % perRow) * static_cast<uint32_t>(w);
            const uint32_t y = static_cast<uint32_t>(f / perRow) * static_cast<uint32_t>(h);
            const bool inside = x + static_cast<uint32_t>(w) <= m.Width();  // as FrameCell asks
            if (inside && !vexlet_overlap::AnyOpaque(m, x, y, static_cast<uint32_t>(w),
                                                     static_cast<uint32_t>(h))) {
                m_bits[f / 64] |= uint64_t{1} << (f % 64);
                m_any = true;
            }
        }
        m_w = w;
        m_h = h;
        m_pixelWidth = pixelWidth;
        m_frames = frames;
        return true;
    }
    void Forget() {
        m_any = false;
        m_bits.reset();
        m_w = m_h = m_pixelWidth = 0;
        m_frames = 0;
    }
    // Whether the frame of that size and row length is known to hold no opaque pixel. Where no
    // frame is, as on most sheets, that is all it reads.
    bool Clear(int w, int h, int pixelWidth, int frame) const {
        if (!m_any || w != m_w || h != m_h || pixelWidth != m_pixelWidth || frame < 0) return false;
        const uint64_t f = static_cast<uint64_t>(frame);
        return f < m_frames && (m_bits[f / 64] >> (f % 64) & 1);
    }

private:
    bool m_any = false;  // some frame is clear
    std::unique_ptr<uint64_t[]> m_bits;
    int m_w = 0, m_h = 0, m_pixelWidth = 0;
    uint64_t m_frames = 0;
};

}  // namespace vexlet_masks

// A sheet's mask and what it was built from: it answers only while the sheet is still so. Shared
// by the sprites that hold the sheet; the last of them deletes it.
struct Vexlet::SheetMasks {
    int users = 1;
    vexlet_overlap::Mask mask;
    const SDL_Surface* surface = nullptr;
    const void* pixels = nullptr;
    int pitch = 0, w = 0, h = 0, bpp = 0;
    Uint32 key = 0;
    vexlet_masks::ClearFrames clear;  // of this mask, for the frames of its builder

    // Takes the mask of s as it is now.
    void Remember(vexlet_overlap::Mask&& m, const SDL_Surface* s) {
        clear.Forget();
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

// Reads only the sprite's frame fields and the shared record where the frame is not clear, which
// is nearly always; the sheet is asked whether the mask is still its own only where it is.
inline bool Vexlet::FrameKnownClear() const {
    return m_Masks && m_Masks->clear.Clear(m_BlockWidth, m_BlockHeight, m_PixelWidth, m_Frame) &&
           m_Surface && m_Masks->Current(m_Surface);
}

#endif
