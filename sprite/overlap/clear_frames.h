// Which frames of a sheet's mask hold no opaque pixel, a bit a frame, so that the groups' pixel
// sweeps leave sprites showing such a frame out.
#ifndef VEXLET_CLEAR_FRAMES_H
#define VEXLET_CLEAR_FRAMES_H

#include <cstdint>
#include <memory>
#include <new>

#include "overlap/overlap.h"

namespace vexlet_overlap {

// The frames of one frame size and row length (the sprite's m_BlockWidth, m_BlockHeight and
// m_PixelWidth, as FrameCell numbers them) that hold no opaque pixel in a mask: a bit each.
// Built with the mask for the sprite that built it; other sizes find nothing here.
class ClearFrames {
public:
    // False, with nothing known, where the frames do not tile the mask or memory runs out.
    bool Build(const Mask& m, int w, int h, int pixelWidth) {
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
            if (inside && !AnyOpaque(m, x, y, static_cast<uint32_t>(w), static_cast<uint32_t>(h))) {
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
    bool IsClear(int w, int h, int pixelWidth, int frame) const {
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

}  // namespace vexlet_overlap

#endif
