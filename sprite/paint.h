// The painting kernels of Draw: a frame's keyed copy and its shadow's keyed blend onto a target of
// the same pixel format, byte for byte as classic SDL 1.2's software blits paint them. Plain
// memory and plain numbers only, no SDL, so that tests and fuzzers can drive them directly.
#ifndef VEXLET_PAINT_H
#define VEXLET_PAINT_H

#include <cstdint>

#include "kernels.h"

namespace vexlet_paint {

// A pixel format of 2 or 4 bytes a pixel, read as one value in the host's byte order, with three
// colour channels of 1 to 8 bits each: channel c holds 8 - loss[c] bits from bit shift[c]. At 4
// bytes every channel is 8 bits wide and starts on a byte. The bits outside the channels are not
// colour (no alpha channel).
struct Format {
    int bytes;
    uint8_t shift[3];
    uint8_t loss[3];
};

// Whether the kernels paint pixels of this layout; the channel masks are those of shift and loss.
bool Paints(const Format& f, const uint32_t masks[3]);

// A rectangle of pixels read from one surface and painted onto another of the same format.
struct Rows {
    const uint8_t* src;
    long srcPitch;
    uint8_t* dst;
    long dstPitch;
    uint32_t width, height;
};

// Where a source pixel is not key (compared as a whole value, so a key wider than the pixel
// matches none), the target gets it: at 2 bytes the whole value, at 4 only its colour bits, the
// rest cleared. SDL's keyed copy of one surface onto another of its format.
void KeyedCopy(const Format& f, const Rows& r, uint32_t key);

// Where a source pixel is not key, each channel of the target moves toward the source's by alpha
// in 256ths in 8-bit steps, rounded as SDL 1.2 rounds (dst + ((src - dst) * alpha + 255) / 256,
// in unsigned arithmetic). The bits outside the channels are cleared, except that at 4 bytes a
// channel at bit 0 that moved down by more than a rounding step sets bit 24, as SDL's unsigned
// arithmetic does. SDL's blit of a keyed surface with a per-surface alpha of 1 to 254.
void KeyedBlend(const Format& f, const Rows& r, uint32_t key, uint8_t alpha);

// The kernels a build can run (kernels.h): one pixel at a time everywhere, 16-byte vectors where
// the compiler targets them, 32-byte AVX2 vectors on x86-64 processors that have them. KeyedCopy
// and KeyedBlend take the widest; tests and benchmarks name one.
using vexlet_kernels::Has;
using vexlet_kernels::Kernels;
void KeyedCopy(Kernels k, const Format& f, const Rows& r, uint32_t key);
void KeyedBlend(Kernels k, const Format& f, const Rows& r, uint32_t key, uint8_t alpha);

// The kernels KeyedCopy and KeyedBlend take: "avx2", "sse2", "neon" or "portable".
const char* KernelName();

}  // namespace vexlet_paint

#endif
