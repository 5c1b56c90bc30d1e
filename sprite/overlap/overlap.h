// The pixel tests' engine: the overlap of two frames scanned in raw pixels at every depth
// (overlap_scans.cpp), and 1-bit opacity masks of whole sheets asked the same questions
// (overlap_masks.cpp). Plain memory and plain numbers only, no SDL, so that tests and fuzzers can
// drive it directly.
//
// The folder overlap/ owns the scans, the masks, their kernel tables and the record of a mask's
// clear frames; it includes base/ and nothing else of the library (docs/hacking.md).
#ifndef VEXLET_OVERLAP_H
#define VEXLET_OVERLAP_H

#include <cstdint>
#include <memory>

#include "base/depth.h"

namespace vexlet_overlap {

// A pixel is opaque where it differs from its sheet's key, compared as SDL 1.2's blits compare
// them: the pixel's value, widened, with the whole key, so that a key with bits the pixel cannot
// hold (depth.h) equals no pixel and leaves every pixel opaque. 24-bit pixels are three bytes in
// the host's byte order, most significant first on a big-endian host.

// The overlap of two frames in their sheets' pixels: the first pixel of its first row in the
// first and the second sheet, each sheet's pitch and key, and its size.
struct PixelOverlap {
    const uint8_t* first;
    const uint8_t* second;
    long firstPitch, secondPitch;
    uint32_t width, height;
    uint32_t firstKey, secondKey;
};

// A place in the overlap, from its top-left corner.
struct Offset {
    uint32_t x, y;
};

// One bit per pixel of a whole sheet, set where the pixel is opaque. Stored in bands of 64
// columns, each band one 64-bit word per row (bit i is column 64 * band + i), so that a frame's
// rows of one band lie next to each other in memory.
class Mask;

// The overlap of two frames in two masks: where it starts in each, and its size.
struct MaskOverlap {
    const Mask* first;
    const Mask* second;
    uint32_t firstX, firstY, secondX, secondY;
    uint32_t width, height;
};

// Each engine's kernels come in sets: the portable 64-bit words, and the 16-byte vectors of SSE2
// or NEON where the build has them (there are no AVX2 scans). Each engine keeps a table of its
// sets, the portable one first; the widest, last, is the one its calls take unless told otherwise.
// Chosen when the library is built: the scans ask the processor nothing.

// The raw-pixel scans of one set, for each storage of depth.h.
struct PixelScans {
    const char* name;  // "sse2", "neon" or "portable"
    struct Questions {
        bool (*any)(const PixelOverlap& o);
        bool (*first)(const PixelOverlap& o, Offset* where);
        uint64_t (*count)(const PixelOverlap& o);
    } at[vexlet_depth::kStorages];
};
extern const PixelScans kPixelScans[];
extern const int kPixelScanSets;
extern const PixelScans& kChosenScans;  // the last of kPixelScans
inline const char* KernelName() { return kChosenScans.name; }

// The mask kernels of one set: the building of a mask for each storage of depth.h, and the
// questions.
struct MaskKernels {
    const char* name;
    // Fills a mask's bands, of h words each after the zero band, with the opacity of the pixels,
    // for a key some pixel can equal.
    void (*fill[vexlet_depth::kStorages])(uint64_t* bits, const uint8_t* pixels, long pitch,
                                          uint32_t w, uint32_t h, uint32_t key);
    bool (*any)(const MaskOverlap& o);
    bool (*first)(const MaskOverlap& o, Offset* where);
    uint64_t (*count)(const MaskOverlap& o);
};
extern const MaskKernels kMaskKernels[];
extern const int kMaskKernelSets;
extern const MaskKernels& kChosenMasks;  // the last of kMaskKernels

// At 8, 15, 16, 24 and 32 bits per pixel; false and 0 at any other depth. The first pixel is the
// topmost one of the overlap, then the leftmost of its row; *where is left alone without one.
// Inline, so that the depth's kernel is called straight from the pixel test.
inline bool AnyOpaqueInBoth(int bitsPerPixel, const PixelOverlap& o,
                            const PixelScans& k = kChosenScans) {
    const vexlet_depth::Depth* d = vexlet_depth::Find(bitsPerPixel);
    return d && k.at[d->Index()].any(o);
}
inline bool FirstOpaqueInBoth(int bitsPerPixel, const PixelOverlap& o, Offset* where,
                              const PixelScans& k = kChosenScans) {
    const vexlet_depth::Depth* d = vexlet_depth::Find(bitsPerPixel);
    return d && k.at[d->Index()].first(o, where);
}
inline uint64_t CountOpaqueInBoth(int bitsPerPixel, const PixelOverlap& o,
                                  const PixelScans& k = kChosenScans) {
    const vexlet_depth::Depth* d = vexlet_depth::Find(bitsPerPixel);
    return d ? k.at[d->Index()].count(o) : 0;
}

class Mask {
public:
    // Replaces the mask with one of these pixels. False, and the mask as it was, at a depth it
    // does not know, for no pixels, or when memory runs out.
    bool Build(int bitsPerPixel, const uint8_t* pixels, long pitch, uint32_t width, uint32_t height,
               uint32_t key, const MaskKernels& k = kChosenMasks);
    void Clear();
    bool Empty() const { return !m_bits; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    bool Opaque(uint32_t x, uint32_t y) const { return Band(x / 64)[y] >> (x % 64) & 1; }
    // The words of a band; the band before the first and the one after the last read as zeros.
    const uint64_t* Band(long band) const { return m_bits.get() + (band + 1) * m_height; }

private:
    std::unique_ptr<uint64_t[]> m_bits;
    uint32_t m_width = 0, m_height = 0;
};

// Whether some pixel of the rectangle of w x h at (x, y), which lies within the mask, is opaque.
bool AnyOpaque(const Mask& m, uint32_t x, uint32_t y, uint32_t w, uint32_t h);

// The same answers as for the pixels the masks were built from.
inline bool AnyOpaqueInBoth(const MaskOverlap& o, const MaskKernels& k = kChosenMasks) {
    return o.width && o.height && k.any(o);
}
inline bool FirstOpaqueInBoth(const MaskOverlap& o, Offset* where,
                              const MaskKernels& k = kChosenMasks) {
    return o.width && o.height && k.first(o, where);
}
inline uint64_t CountOpaqueInBoth(const MaskOverlap& o, const MaskKernels& k = kChosenMasks) {
    return o.width && o.height ? k.count(o) : 0;
}

}  // namespace vexlet_overlap

#endif
