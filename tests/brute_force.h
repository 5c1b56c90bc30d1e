// The pixel tests' answers worked out the slow way: every pixel of the two frame rectangles'
// intersection, read through the tests' own pixel helpers.
#ifndef VEXLET_TEST_BRUTE_FORCE_H
#define VEXLET_TEST_BRUTE_FORCE_H

#include <algorithm>

#include "Vexlet.h"
#include "surfaces.h"

namespace testing_sdl {

// Whether the sprite's frame is opaque at a world pixel inside its rectangle.
inline bool OpaqueAt(const Vexlet& s, int worldX, int worldY) {
    const int fx = worldX - static_cast<int>(s.m_PosX), fy = worldY - static_cast<int>(s.m_PosY);
    const int perRow = s.m_PixelWidth / s.m_BlockWidth;
    const int sx = s.m_Frame % perRow * s.m_BlockWidth + fx;
    const int sy = s.m_Frame / perRow * s.m_BlockHeight + fy;
    const Uint32 v = GetPixel(s.m_Surface, sx, sy);
    // The pixel's value against the whole key, as SDL's blits compare them: a key with bits the
    // pixel cannot hold equals no pixel.
    return v != s.m_Surface->format->colorkey;
}

// The pixels opaque in both frames: how many, and the first (topmost, then leftmost).
struct Meeting {
    long count = 0;
    POINT first = {0, 0};
};

inline Meeting BruteForceMeeting(const Vexlet& a, const Vexlet& b) {
    const int ax = static_cast<int>(a.m_PosX), ay = static_cast<int>(a.m_PosY);
    const int bx = static_cast<int>(b.m_PosX), by = static_cast<int>(b.m_PosY);
    const int x0 = std::max(ax, bx), x1 = std::min(ax + a.m_BlockWidth, bx + b.m_BlockWidth);
    const int y0 = std::max(ay, by), y1 = std::min(ay + a.m_BlockHeight, by + b.m_BlockHeight);
    Meeting m;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (OpaqueAt(a, x, y) && OpaqueAt(b, x, y) && m.count++ == 0) m.first = {x, y};
    return m;
}

inline bool BruteForce(const Vexlet& a, const Vexlet& b) {
    return BruteForceMeeting(a, b).count > 0;
}

}  // namespace testing_sdl

#endif
