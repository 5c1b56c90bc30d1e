// The one-pixel kernels of the known layouts (paint.h's kKnownFormats), each fixed at compile
// time: RGB 565, RGB 555 and 32-bit xRGB or xBGR, their pixels read and written whole, for rows
// that are Aligned. The portable kernel set hands them those rows and paints the rest itself.
#ifndef VEXLET_PAINT_FORMATS_H
#define VEXLET_PAINT_FORMATS_H

#include <cstdint>

#include "paint/paint.h"

namespace vexlet_paint {
namespace formats {

// The pair of kernels for a known layout's Aligned rows, at the layout's id; null for the general
// ids.
struct FixedKernels {
    void (*copy)(const Rows& r, uint32_t key);
    void (*blend)(const Rows& r, uint32_t key, unsigned alpha);
};
extern const FixedKernels kLayoutKernels[kFormatIds];

}  // namespace formats
}  // namespace vexlet_paint

#endif
