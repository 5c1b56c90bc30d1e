// The one-pixel kernels of the known layouts, for processors without vectors (paint_formats.h).
#include "paint/paint_formats.h"

#include <cstddef>

#include "base/compiler.h"

namespace vexlet_paint {
namespace formats {

namespace {

// To C++ a surface's pixels are bytes: read and written as whole pixels through types that may
// alias them.
using Pixel16 __attribute__((may_alias)) = uint16_t;
using Pixel32 __attribute__((may_alias)) = uint32_t;

// SDL's blend of a channel of w bits, d toward s by alpha a in 256ths, is exactly
// (256 d + (s - d) a + c) >> 8 = (d (256 - a) + s a + c) >> 8 with c = 2^w - 1, every term at or
// above 0 and the sum below 2^(w + 8). So two channels that lie 16 bits apart in a 32-bit word
// blend together, one multiply each of the target's and of the source's, and a channel kept in
// its place within the pixel blends alone, masked after the shift. The source's half of the sum
// is worked out again only when the source pixel changes: a shadow is one grey throughout.
struct Blender {
    uint32_t alpha, inverse;  // a, 256 - a
};

// A 16-bit layout: channel "low" at bit 0, "mid" kept in its place, "high" moved to bit 16 to
// blend with "low". Every channel of 5 bits but "mid", of kMidBits.
template <int kHighShift, int kMidBits>
struct Layout16 {
    static constexpr uint32_t kLow = 0x1f;
    static constexpr uint32_t kHigh = 0x1fu << kHighShift;
    static constexpr uint32_t kMid = ((1u << kMidBits) - 1) << 5;
    static constexpr uint32_t kPairRound = 0x1fu | 0x1fu << 16;
    static uint32_t Pair(uint32_t p) { return (p & kLow) | ((p & kHigh) << (16 - kHighShift)); }
    static uint32_t Unpair(uint32_t t) { return (t & kLow) | ((t >> (16 - kHighShift)) & kHigh); }
};
using Rgb565 = Layout16<11, 6>;
using Rgb555 = Layout16<10, 5>;

template <class L>
void Blend16(const Rows& r, uint32_t key, unsigned alpha) {
    const Blender b{alpha, 256 - alpha};
    const uint32_t width = r.width;
    const ptrdiff_t srcStep = r.srcPitch / 2, dstStep = r.dstPitch / 2;
    const Pixel16* src = reinterpret_cast<const Pixel16*>(r.src);
    Pixel16* dst = reinterpret_cast<Pixel16*>(r.dst);
    uint32_t last = key, sourcePair = 0, sourceMid = 0;  // key: never blended, so never last
    for (uint32_t y = r.height; y > 0; --y, src += srcStep, dst += dstStep) {
        const Pixel16* s = src;
        Pixel16* d = dst;
        for (const Pixel16* end = s + width; s != end; ++s, ++d) {
            const uint32_t v = *s;
            if (v == key) continue;
            if (VEXLET_UNLIKELY(v != last)) {  // a shadow is one grey throughout
                last = v;
                sourcePair = L::Pair(v) * b.alpha + L::kPairRound;
                sourceMid = (v & L::kMid) * b.alpha + L::kMid;  // c in its place is the mask
            }
            const uint32_t t = *d;
            const uint32_t pair = (L::Pair(t) * b.inverse + sourcePair) >> 8;
            const uint32_t mid = ((t & L::kMid) * b.inverse + sourceMid) >> 8;
            *d = static_cast<uint16_t>(L::Unpair(pair) | (mid & L::kMid));
        }
    }
}

// 32 bits, channels at bits 16, 8 and 0 in either order: the outer two blend together, the middle
// one alone. A channel at bit 0 that moved down by more than a rounding step, which is when its
// result falls below the target's (256 d + (s - d) a + 255 < 256 d), sets bit 24 as SDL's
// unsigned arithmetic does.
void Blend32(const Rows& r, uint32_t key, unsigned alpha) {
    const Blender b{alpha, 256 - alpha};
    constexpr uint32_t kPair = 0x00ff00ff, kMid = 0x0000ff00;
    const uint32_t width = r.width;
    const ptrdiff_t srcStep = r.srcPitch / 4, dstStep = r.dstPitch / 4;
    const Pixel32* src = reinterpret_cast<const Pixel32*>(r.src);
    Pixel32* dst = reinterpret_cast<Pixel32*>(r.dst);
    uint32_t last = key, sourcePair = 0, sourceMid = 0;
    for (uint32_t y = r.height; y > 0; --y, src += srcStep, dst += dstStep) {
        const Pixel32* s = src;
        Pixel32* d = dst;
        // The pixels left, counted down: x86-32 keeps a row's end on the stack, a load a pixel.
        // MIPS branches on two registers, where the count would cost a decrement.
#if defined(__mips__)
        for (const Pixel32* end = s + width; s != end; ++s, ++d) {
#else
        for (uint32_t x = width; x > 0; --x, ++s, ++d) {
#endif
            const uint32_t v = *s;
            if (v == key) continue;
            if (VEXLET_UNLIKELY(v != last)) {  // a shadow is one grey throughout
                last = v;
                sourcePair = (v & kPair) * b.alpha + kPair;
                sourceMid = (v & kMid) * b.alpha + kMid;
            }
            const uint32_t t = *d;
            const uint32_t pair = (((t & kPair) * b.inverse + sourcePair) >> 8) & kPair;
            const uint32_t mid = (((t & kMid) * b.inverse + sourceMid) >> 8) & kMid;
            const uint32_t down = (pair & 0xff) < (t & 0xff);
            *d = pair | mid | down << 24;
        }
    }
}

// The keyed copy: the whole value at 16 bits, the colour bits at 32.
template <class P, uint32_t kColour>
void Copy(const Rows& r, uint32_t key) {
    const uint32_t width = r.width;
    const ptrdiff_t srcStep = r.srcPitch / ptrdiff_t(sizeof(P));
    const ptrdiff_t dstStep = r.dstPitch / ptrdiff_t(sizeof(P));
    const P* src = reinterpret_cast<const P*>(r.src);
    P* dst = reinterpret_cast<P*>(r.dst);
    for (uint32_t y = r.height; y > 0; --y, src += srcStep, dst += dstStep) {
        const P* s = src;
        P* d = dst;
        for (const P* end = s + width; s != end; ++s, ++d) {
            const uint32_t v = *s;
            if (v != key) *d = static_cast<P>(v & kColour);
        }
    }
}

}  // namespace

// In FormatId's order.
const FixedKernels kLayoutKernels[kFormatIds] = {
    {Copy<Pixel16, 0xffff>, Blend16<Rgb565>},
    {Copy<Pixel16, 0xffff>, Blend16<Rgb555>},
    {Copy<Pixel32, 0xffffff>, Blend32},
    {Copy<Pixel32, 0xffffff>, Blend32},
    {nullptr, nullptr},
    {nullptr, nullptr},
};

}  // namespace formats
}  // namespace vexlet_paint
