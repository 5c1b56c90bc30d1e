// A sprite's frame rectangle in world pixels, read the same way by the class's collision tests
// and by the group's sweep, so that both find the same pairs.
#ifndef VEXLET_FRAME_RECT_H
#define VEXLET_FRAME_RECT_H

#include <cmath>
#include <cstdint>

#include "Vexlet.h"
#include "base/world_rect.h"

namespace vexlet_frame {

// Float to 64 bits by truncation toward zero, for the collision geometry: no two positions that
// differ by a pixel become one, and only values beyond 64 bits saturate. NaN gives 0.
inline int64_t TruncToInt64(float v) {
    if (v > -2147483648.0f && v < 2147483648.0f) return static_cast<int32_t>(v);  // nearly always
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775808.0f) return INT64_MAX;
    if (v <= -9223372036854775808.0f) return INT64_MIN;
    return static_cast<int64_t>(v);
}

inline int64_t SaturatingAdd(int64_t a, int64_t b) {
    if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
    if (b < 0 && a < INT64_MIN - b) return INT64_MIN;
    return a + b;
}

using vexlet_geometry::Apart;
using Rect = vexlet_geometry::Rect;

inline Rect Of(const Vexlet& s) {
    Rect r;
    r.left = TruncToInt64(s.m_PosX);
    r.top = TruncToInt64(s.m_PosY);
    // Within int's range, as nearly every sprite is, nothing can overflow.
    const bool near =
        r.left == static_cast<int32_t>(r.left) && r.top == static_cast<int32_t>(r.top);
    r.right = near ? r.left + s.m_BlockWidth : SaturatingAdd(r.left, s.m_BlockWidth);
    r.bottom = near ? r.top + s.m_BlockHeight : SaturatingAdd(r.top, s.m_BlockHeight);
    return r;
}

}  // namespace vexlet_frame

#endif
