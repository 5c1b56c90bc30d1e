// The painting kernels in vectors, written once over a small set of lane operations (V) that each
// instruction set supplies: SSE2 and NEON in paint.cpp, AVX2 in paint_avx2.cpp. Internal to the
// painting unit; every name here is a template of V or of internal linkage, so that each
// instruction set gets its own copy.
#ifndef VEXLET_PAINT_VECTORS_H
#define VEXLET_PAINT_VECTORS_H

#include <cstdint>
#include <cstring>

#include "paint/paint.h"

namespace vexlet_paint {
namespace vectors {

// The blend in lanes of 16 bits, one channel a lane, from the narrow channel itself: with t =
// (src - dst) * alpha + (2^bits - 1) taken modulo 2^16, the channel is dst + (t >> 8) modulo
// 2^bits, and bit 8 of dst + (t >> 8) is set exactly when SDL's unsigned sum wrapped below zero.
// (Widening by the loss multiplies the difference and SDL's 255 alike; no product leaves 16 bits
// but a wrapped negative one, which the modulo puts right.)

// One channel of a 2-byte pixel, where it sits and how wide it is; fixed at compile time for the
// usual layouts, so that a channel at the top needs no mask and one at the bottom no shift.
template <class V, int kShift, int kBits>
struct FixedChannel {
    using T = typename V::T;
    static T Get(T p, T bits) {
        if (kShift + kBits == 16) return V::template Right16<kShift>(p);
        return V::And(V::template Right16<kShift>(p), bits);
    }
    static T Put(T out, T c, T bits) {
        if (kShift + kBits == 16) return V::Or(out, V::template Left16<kShift>(c));
        return V::Or(out, V::template Left16<kShift>(V::And(c, bits)));
    }
};

// Any other layout: the shift read at run time.
template <class V>
struct Channel {
    using T = typename V::T;
    typename V::Count at;
    T Get(T p, T bits) const { return V::And(V::Right16(p, at), bits); }
    T Put(T out, T c, T bits) const { return V::Or(out, V::Left16(V::And(c, bits), at)); }
};

// 2-byte pixels: a key beyond 16 bits equals no pixel. Which of the two is known before the rows
// are painted, so that a row's lanes take no more than the comparison.
template <class V, bool kKeyFits>
struct Keys16 {
    using T = typename V::T;
    T key;
    explicit Keys16(uint32_t k) : key(V::Splat16(k)) {}
    T Keyed(T s) const { return kKeyFits ? V::Eq16(s, key) : V::Splat16(0); }
};

template <class V, bool kKeyFits>
struct Copy16 {
    using T = typename V::T;
    Keys16<V, kKeyFits> keys;
    explicit Copy16(uint32_t key) : keys(key) {}
    void Apply(const uint8_t* s, uint8_t* d) const {
        const T sv = V::Load(s);
        const T keyed = keys.Keyed(sv);
        if (V::All(keyed)) return;
        V::Store(d, V::Select(keyed, V::Load(d), sv));
    }
};

template <class V, bool kKeyFits, class C0, class C1, class C2>
struct Blend16 {
    using T = typename V::T;
    Keys16<V, kKeyFits> keys;
    T alpha;
    T bits[3];  // the channel's bits at the bottom of a lane: also its rounding constant
    C0 c0;
    C1 c1;
    C2 c2;
    Blend16(const Format& f, uint32_t key, unsigned a, C0 x0 = {}, C1 x1 = {}, C2 x2 = {})
        : keys(key), alpha(V::Splat16(a)), c0(x0), c1(x1), c2(x2) {
        for (int c = 0; c < 3; ++c) bits[c] = V::Splat16(0xffu >> f.loss[c]);
    }
    template <class C>
    T One(const C& c, T s, T d, T b, T out) const {
        const T sc = c.Get(s, b), dc = c.Get(d, b);
        const T t = V::Add16(V::Mul16(V::Sub16(sc, dc), alpha), b);
        return c.Put(out, V::Add16(dc, V::template Right16<8>(t)), b);
    }
    void Apply(const uint8_t* s, uint8_t* d) const {
        const T sv = V::Load(s);
        const T keyed = keys.Keyed(sv);
        if (V::All(keyed)) return;
        const T dv = V::Load(d);
        T out = One(c0, sv, dv, bits[0], V::Splat16(0));
        out = One(c1, sv, dv, bits[1], out);
        out = One(c2, sv, dv, bits[2], out);
        V::Store(d, V::Select(keyed, dv, out));
    }
};

// 4-byte pixels, every channel a byte: red and blue (bytes 0 and 2) in the low halves of 16-bit
// lanes, green and the spare byte (bytes 1 and 3) in the others.
template <class V>
struct Copy32 {
    using T = typename V::T;
    T key, colour;
    Copy32(uint32_t k, uint32_t colourBits) : key(V::Splat32(k)), colour(V::Splat32(colourBits)) {}
    void Apply(const uint8_t* s, uint8_t* d) const {
        const T sv = V::Load(s);
        const T keyed = V::Eq32(sv, key);
        if (V::All(keyed)) return;
        V::Store(d, V::Select(keyed, V::Load(d), V::And(sv, colour)));
    }
};

template <class V>
struct Blend32 {
    using T = typename V::T;
    T key, colour, alpha, low, wrap;
    Blend32(uint32_t k, uint32_t colourBits, unsigned a, bool channelAtBit0)
        : key(V::Splat32(k)),
          colour(V::Splat32(colourBits)),
          alpha(V::Splat16(a)),
          low(V::Splat16(0xff)),
          // The wrap of the channel in byte 0 shows in bit 24; the others' go past bit 31.
          wrap(V::Splat32(channelAtBit0 ? 0x100 : 0)) {}
    T Moved(T s, T d) const {
        const T t = V::Add16(V::Mul16(V::Sub16(s, d), alpha), low);
        return V::Add16(d, V::template Right16<8>(t));
    }
    void Apply(const uint8_t* s, uint8_t* d) const {
        const T sv = V::Load(s);
        const T keyed = V::Eq32(sv, key);
        if (V::All(keyed)) return;
        const T dv = V::Load(d);
        const T even = Moved(V::And(sv, low), V::And(dv, low));
        const T odd = Moved(V::template Right16<8>(sv), V::template Right16<8>(dv));
        T out = V::Or(V::And(even, low), V::template Left16<8>(odd));
        out = V::Or(V::And(out, colour), V::template Left32<16>(V::And(even, wrap)));
        V::Store(d, V::Select(keyed, dv, out));
    }
};

// Whole vectors while they fit in the row; the rest through a vector's worth of scratch, so the
// last pixels take the same arithmetic and nothing past the row is read or written.
template <class V, class Op>
void PaintRows(const Rows& r, int bytesPerPixel, const Op& op) {
    constexpr uint32_t kBytes = sizeof(typename V::T);
    const uint32_t rowBytes = r.width * static_cast<uint32_t>(bytesPerPixel);
    const uint32_t whole = rowBytes - rowBytes % kBytes, n = rowBytes - whole;
    const uint8_t* s = r.src;
    uint8_t* d = r.dst;
    for (uint32_t y = r.height; y > 0; --y, s += r.srcPitch, d += r.dstPitch) {
        for (uint32_t i = 0; i < whole; i += kBytes) op.Apply(s + i, d + i);
        if (n == 0) continue;
        uint8_t sTail[kBytes] = {}, dTail[kBytes] = {};
        std::memcpy(sTail, s + whole, n);
        std::memcpy(dTail, d + whole, n);
        op.Apply(sTail, dTail);
        std::memcpy(d + whole, dTail, n);
    }
}

// The kernels of one format id, for paint.h's KernelSet: the id, known when the table is built,
// picks the lane code, so nothing is asked of the format per blit but the general 2-byte layout's
// shifts.
template <FormatId kId>
constexpr bool kTwoBytes =
    kId == FormatId::kRgb565 || kId == FormatId::kRgb555 || kId == FormatId::kOther16;

template <class V, FormatId kId, bool kKeyFits>
void Blend2(const Format& f, const Rows& r, uint32_t key, unsigned alpha) {
    if constexpr (kId == FormatId::kRgb565) {
        using B = Blend16<V, kKeyFits, FixedChannel<V, 11, 5>, FixedChannel<V, 5, 6>,
                          FixedChannel<V, 0, 5>>;
        PaintRows<V>(r, 2, B(f, key, alpha));
    } else if constexpr (kId == FormatId::kRgb555) {
        using B = Blend16<V, kKeyFits, FixedChannel<V, 10, 5>, FixedChannel<V, 5, 5>,
                          FixedChannel<V, 0, 5>>;
        PaintRows<V>(r, 2, B(f, key, alpha));
    } else {
        using B = Blend16<V, kKeyFits, Channel<V>, Channel<V>, Channel<V>>;
        PaintRows<V>(
            r, 2,
            B(f, key, alpha, {V::Bits(f.shift[0])}, {V::Bits(f.shift[1])}, {V::Bits(f.shift[2])}));
    }
}

template <class V, FormatId kId>
void KeyedCopy(const Format& f, const Rows& r, uint32_t key) {
    if constexpr (kTwoBytes<kId>) {
        if (key <= 0xffff)
            PaintRows<V>(r, 2, Copy16<V, true>(key));
        else
            PaintRows<V>(r, 2, Copy16<V, false>(key));
    } else {
        PaintRows<V>(r, 4, Copy32<V>(key, ColourBits(f)));
    }
}

template <class V, FormatId kId>
void KeyedBlend(const Format& f, const Rows& r, uint32_t key, unsigned alpha) {
    if constexpr (kTwoBytes<kId>) {
        if (key <= 0xffff)
            Blend2<V, kId, true>(f, r, key, alpha);
        else
            Blend2<V, kId, false>(f, r, key, alpha);
    } else {
        const bool atBit0 = f.shift[0] == 0 || f.shift[1] == 0 || f.shift[2] == 0;
        PaintRows<V>(r, 4, Blend32<V>(key, ColourBits(f), alpha, atBit0));
    }
}

// The set of kernels over V, in FormatId's order.
template <class V>
constexpr KernelSet Set(vexlet_kernels::Kernels k) {
    return {k,
            V::kName,
            {KeyedCopy<V, FormatId::kRgb565>, KeyedCopy<V, FormatId::kRgb555>,
             KeyedCopy<V, FormatId::kXrgb8888>, KeyedCopy<V, FormatId::kXbgr8888>,
             KeyedCopy<V, FormatId::kOther16>, KeyedCopy<V, FormatId::kOther32>},
            {KeyedBlend<V, FormatId::kRgb565>, KeyedBlend<V, FormatId::kRgb555>,
             KeyedBlend<V, FormatId::kXrgb8888>, KeyedBlend<V, FormatId::kXbgr8888>,
             KeyedBlend<V, FormatId::kOther16>, KeyedBlend<V, FormatId::kOther32>}};
}

}  // namespace vectors
}  // namespace vexlet_paint

#endif
