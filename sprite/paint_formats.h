// The one-pixel kernels of the common formats, each layout fixed at compile time: RGB 565, RGB 555
// and 32-bit xRGB or xBGR, their pixels read and written whole. The general one-pixel path of
// paint.cpp hands them the rows they take and paints the rest itself.
#ifndef VEXLET_PAINT_FORMATS_H
#define VEXLET_PAINT_FORMATS_H

#include <cstdint>

#include "paint.h"

namespace vexlet_paint {
namespace formats {

// Whether f is one of those formats and both surfaces' rows start at an address and a pitch that
// are whole pixels, as SDL keeps them wherever the pitch holds whole pixels.
bool Takes(const Format& f, const Rows& r);

// paint.h's KeyedCopy and KeyedBlend for the rows that Takes; false, with nothing painted, for
// any others.
bool KeyedCopy(const Format& f, const Rows& r, uint32_t key);
bool KeyedBlend(const Format& f, const Rows& r, uint32_t key, unsigned alpha);

}  // namespace formats
}  // namespace vexlet_paint

#endif
