// The painting kernels of Draw: a frame's keyed copy and its shadow's keyed blend onto a target of
// the same pixel format, byte for byte as classic SDL 1.2's software blits paint them. Plain
// memory and plain numbers only, no SDL, so that tests and fuzzers can drive them directly. The
// layouts the kernels know are named here, once; each instruction set's kernels are one table.
//
// The folder paint/ owns the kernels, their tables and the painter that decides for Draw; it
// includes base/, and the painter alone SDL and the class's platform.h and pixel_access.h
// (docs/hacking.md).
#ifndef VEXLET_PAINT_H
#define VEXLET_PAINT_H

#include <cstdint>

#include "base/kernels.h"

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

// The bits of channel c, and of all three.
inline uint32_t ChannelBits(const Format& f, int c) { return (0xffu >> f.loss[c]) << f.shift[c]; }
inline uint32_t ColourBits(const Format& f) {
    return ChannelBits(f, 0) | ChannelBits(f, 1) | ChannelBits(f, 2);
}

// Whether the kernels paint pixels of this layout; the channel masks are those of shift and loss.
bool Paints(const Format& f, const uint32_t masks[3]);

// The layouts that have kernels fixed for them, and the general kernels of each width for every
// other layout that Paints.
enum class FormatId : uint8_t { kRgb565, kRgb555, kXrgb8888, kXbgr8888, kOther16, kOther32 };
constexpr int kFormatIds = 6;

struct KnownFormat {
    FormatId id;
    uint32_t masks[3];  // red, green, blue, as SDL gives them (Paints checks them)
    Format format;
};
inline constexpr KnownFormat kKnownFormats[] = {
    {FormatId::kRgb565, {0xf800, 0x07e0, 0x001f}, {2, {11, 5, 0}, {3, 2, 3}}},
    {FormatId::kRgb555, {0x7c00, 0x03e0, 0x001f}, {2, {10, 5, 0}, {3, 3, 3}}},
    {FormatId::kXrgb8888, {0xff0000, 0xff00, 0xff}, {4, {16, 8, 0}, {0, 0, 0}}},
    {FormatId::kXbgr8888, {0xff, 0xff00, 0xff0000}, {4, {0, 8, 16}, {0, 0, 0}}},
};

// The id of a layout that Paints: its own where it is known, else the general one of its width.
FormatId Identify(const Format& f);
constexpr bool Fixed(FormatId id) { return id < FormatId::kOther16; }

// A rectangle of pixels read from one surface and painted onto another of the same format.
struct Rows {
    const uint8_t* src;
    long srcPitch;
    uint8_t* dst;
    long dstPitch;
    uint32_t width, height;
};

// Whether both surfaces' rows start at an address and a pitch that are whole pixels, as SDL keeps
// them wherever the pitch holds whole pixels.
inline bool Aligned(const Rows& r, int bytes) {
    const uintptr_t all = reinterpret_cast<uintptr_t>(r.src) | reinterpret_cast<uintptr_t>(r.dst) |
                          static_cast<uintptr_t>(r.srcPitch) | static_cast<uintptr_t>(r.dstPitch);
    return (all & uintptr_t(bytes - 1)) == 0;
}

// Where a source pixel is not key (compared as a whole value, so a key wider than the pixel
// matches none), the target gets it: at 2 bytes the whole value, at 4 only its colour bits, the
// rest cleared. SDL's keyed copy of one surface onto another of its format.
using KeyedCopy = void (*)(const Format& f, const Rows& r, uint32_t key);

// Where a source pixel is not key, each channel of the target moves toward the source's by alpha
// (1 to 254) in 256ths in 8-bit steps, rounded as SDL 1.2 rounds (dst + ((src - dst) * alpha +
// 255) / 256, in unsigned arithmetic). The bits outside the channels are cleared, except that at
// 4 bytes a channel at bit 0 that moved down by more than a rounding step sets bit 24, as SDL's
// unsigned arithmetic does. SDL's blit of a keyed surface with a per-surface alpha.
using KeyedBlend = void (*)(const Format& f, const Rows& r, uint32_t key, unsigned alpha);

// One set of kernels, a pair for each format id: one pixel at a time (portable, every build),
// 16-byte vectors (SSE2 or NEON, where the compiler targets them), 32-byte AVX2 vectors (on
// x86-64 processors that have them).
struct KernelSet {
    vexlet_kernels::Kernels kernels;
    const char* name;  // "portable", "sse2", "neon" or "avx2"
    KeyedCopy copy[kFormatIds];
    KeyedBlend blend[kFormatIds];

    void Copy(const Format& f, const Rows& r, uint32_t key) const {
        copy[int(Identify(f))](f, r, key);
    }
    void Blend(const Format& f, const Rows& r, uint32_t key, unsigned alpha) const {
        blend[int(Identify(f))](f, r, key, alpha);
    }
};

// The sets this build has and this processor runs, narrowest first (the portable one); Draw takes
// the last, the widest. Chosen once.
struct KernelSets {
    const KernelSet* const* first;
    int count;
    const KernelSet* const* begin() const { return first; }
    const KernelSet* const* end() const { return first + count; }
    const KernelSet& Widest() const { return *first[count - 1]; }
};
const KernelSets& Sets();

// The set that runs for k: k's own where this build and processor have it, else the widest.
const KernelSet& Set(vexlet_kernels::Kernels k);

}  // namespace vexlet_paint

#endif
