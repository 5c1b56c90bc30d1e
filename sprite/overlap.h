// The pixel-collision engine: the overlap of two frames scanned in raw pixels at every depth,
// 1-bit opacity masks of whole sheets, and the same questions asked of two masks. Plain memory and
// plain numbers only, no SDL, so that tests and fuzzers can drive it directly.
#ifndef VEXLET_OVERLAP_H
#define VEXLET_OVERLAP_H

#include <cstdint>
#include <memory>

#include "kernels.h"

namespace vexlet_overlap {

// A pixel is opaque where it differs from its sheet's key, compared at the pixel's own width: the
// low 8 or 16 bits of the key at 8 and 15/16 bits per pixel, the whole key at 24 and 32 (a key
// beyond 24 bits equals no 24-bit pixel). 24-bit pixels are three bytes in the host's byte order,
// most significant first on a big-endian host.

// The scans and mask kernels take a set of kernels (kernels.h): the portable 64-bit words, or
// 16-byte vectors where the build has them (there are no AVX2 scans: that set runs as 16 bytes).
// The calls without one take the widest.
using vexlet_kernels::Kernels;

// The kernels the calls without a set take: "sse2", "neon" or "portable".
const char* KernelName();

// The bytes of a pixel at the depths the engine knows (15 bits in 16-bit words); 0 for others.
uint32_t BytesPerPixel(int bitsPerPixel);

// The overlap of two frames in their sheets' pixels: the first pixel of its first row in each
// sheet, each sheet's pitch and key, and its size.
struct PixelOverlap {
    const uint8_t* left;
    const uint8_t* right;
    long leftPitch, rightPitch;
    uint32_t width, height;
    uint32_t leftKey, rightKey;
};

// A place in the overlap, from its top-left corner.
struct Offset {
    uint32_t x, y;
};

// At 8, 15, 16, 24 and 32 bits per pixel; false and 0 at any other depth. The first pixel is the
// topmost one of the overlap, then the leftmost of its row; *where is left alone without one.
bool AnyOpaqueInBoth(int bitsPerPixel, const PixelOverlap& o);
bool FirstOpaqueInBoth(int bitsPerPixel, const PixelOverlap& o, Offset* where);
uint64_t CountOpaqueInBoth(int bitsPerPixel, const PixelOverlap& o);
bool AnyOpaqueInBoth(Kernels k, int bitsPerPixel, const PixelOverlap& o);
bool FirstOpaqueInBoth(Kernels k, int bitsPerPixel, const PixelOverlap& o, Offset* where);
uint64_t CountOpaqueInBoth(Kernels k, int bitsPerPixel, const PixelOverlap& o);

// One bit per pixel of a whole sheet, set where the pixel is opaque. Stored in strips of 64
// columns, each strip one 64-bit word per row (bit i is column 64 * strip + i), so that a frame's
// rows of one strip lie next to each other in memory.
class Mask {
public:
    // Replaces the mask with one of these pixels. False, and the mask as it was, at a depth it
    // does not know, for no pixels, or when memory runs out.
    bool Build(int bitsPerPixel, const uint8_t* pixels, long pitch, uint32_t width, uint32_t height,
               uint32_t key);
    bool Build(Kernels k, int bitsPerPixel, const uint8_t* pixels, long pitch, uint32_t width,
               uint32_t height, uint32_t key);
    void Clear();
    bool Empty() const { return !m_bits; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    bool Opaque(uint32_t x, uint32_t y) const { return Strip(x / 64)[y] >> (x % 64) & 1; }
    // The words of a strip; the strip before the first and the one after the last read as zeros.
    const uint64_t* Strip(long strip) const { return m_bits.get() + (strip + 1) * m_height; }

private:
    std::unique_ptr<uint64_t[]> m_bits;
    uint32_t m_width = 0, m_height = 0;
};

// Whether some pixel of the rectangle of w x h at (x, y), which lies within the mask, is opaque.
bool AnyOpaque(const Mask& m, uint32_t x, uint32_t y, uint32_t w, uint32_t h);

// The overlap of two frames in two masks: where it starts in each, and its size.
struct MaskOverlap {
    const Mask* left;
    const Mask* right;
    uint32_t leftX, leftY, rightX, rightY;
    uint32_t width, height;
};

// The same answers as for the pixels the masks were built from.
bool AnyOpaqueInBoth(const MaskOverlap& o);
bool FirstOpaqueInBoth(const MaskOverlap& o, Offset* where);
uint64_t CountOpaqueInBoth(const MaskOverlap& o);
bool AnyOpaqueInBoth(Kernels k, const MaskOverlap& o);
bool FirstOpaqueInBoth(Kernels k, const MaskOverlap& o, Offset* where);
uint64_t CountOpaqueInBoth(Kernels k, const MaskOverlap& o);

}  // namespace vexlet_overlap

#endif
