// The one-pixel kernels of the common formats, each layout fixed at compile time: RGB 565, RGB 555
// and 32-bit xRGB or xBGR, their pixels read and written whole. The general one-pixel path of
// paint.cpp hands them the rows they take and paints the rest itself.
#ifndef VEXLET_PAINT_FORMATS_H
#define VEXLET_PAINT_FORMATS_H

#include <cstdint>

#include "paint.h"

namespace vexlet_paint {
namespace formats {

// Those formats, in this order, with their channel masks (red, green, blue).
struct Common {
    uint32_t masks[3];
    Format format;
};
inline constexpr Common kCommon[] = {
    {{0xf800, 0x07e0, 0x001f}, {2, {11, 5, 0}, {3, 2, 3}}},  // RGB 565
    {{0x7c00, 0x03e0, 0x001f}, {2, {10, 5, 0}, {3, 3, 3}}},  // RGB 555
    {{0xff0000, 0xff00, 0xff}, {4, {16, 8, 0}, {0, 0, 0}}},  // xRGB 8888
    {{0xff, 0xff00, 0xff0000}, {4, {0, 8, 16}, {0, 0, 0}}},  // xBGR 8888
};

// Whether f is one of those formats and both surfaces' rows start at an address and a pitch that
// are whole pixels (Aligned), as SDL keeps them wherever the pitch holds whole pixels.
bool Takes(const Format& f, const Rows& r);
inline bool Aligned(const Rows& r, int bytes) {
    const uintptr_t all = reinterpret_cast<uintptr_t>(r.src) | reinterpret_cast<uintptr_t>(r.dst) |
                          static_cast<uintptr_t>(r.srcPitch) | static_cast<uintptr_t>(r.dstPitch);
    return (all & uintptr_t(bytes - 1)) == 0;
}

// paint.h's KeyedCopy and KeyedBlend for the rows that Takes; false, with nothing painted, for
// any others.
bool KeyedCopy(const Format& f, const Rows& r, uint32_t key);
bool KeyedBlend(const Format& f, const Rows& r, uint32_t key, unsigned alpha);

}  // namespace formats
}  // namespace vexlet_paint

#endif
