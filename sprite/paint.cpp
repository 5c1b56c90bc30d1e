#include "paint.h"

#include <cstring>

// SSE2 on x86, NEON on ARM (32 and 64 bits) where the compiler targets it, one pixel at a time
// everywhere else (and wherever VEXLET_PORTABLE asks for it). The vector kernels read pixels as
// little-endian lanes.
#if defined(__SSE2__) && !defined(VEXLET_PORTABLE)
#define VEXLET_PAINT_SSE2 1
#include <emmintrin.h>
#elif defined(__ARM_NEON) && !defined(VEXLET_PORTABLE) && !defined(__ARM_BIG_ENDIAN)
#define VEXLET_PAINT_NEON 1
#include <arm_neon.h>
#endif

namespace vexlet_paint {

namespace {

uint32_t ChannelMask(const Format& f, int c) { return (0xffu >> f.loss[c]) << f.shift[c]; }

uint32_t ColourBits(const Format& f) {
    return ChannelMask(f, 0) | ChannelMask(f, 1) | ChannelMask(f, 2);
}

// ---- One pixel at a time: SDL's own arithmetic, on values in the host's byte order ----

uint32_t LoadPixel(const uint8_t* p, int bytes) {
    if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void StorePixel(uint8_t* p, int bytes, uint32_t v) {
    if (bytes == 2) {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// Each channel widened to 8 bits by a shift (not rescaled), blended in unsigned arithmetic and
// narrowed again: a channel that moves down wraps below zero, and the wrap's bit 24 lands where
// the channel's shift puts it (beyond a 2-byte pixel, in bit 24 of a 4-byte one).
uint32_t BlendPixel(const Format& f, uint32_t s, uint32_t d, unsigned alpha) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t mask = ChannelMask(f, c);
        const unsigned sc = ((s & mask) >> f.shift[c]) << f.loss[c];
        unsigned dc = ((d & mask) >> f.shift[c]) << f.loss[c];
        dc = (((sc - dc) * alpha + 255) >> 8) + dc;
        out |= (dc >> f.loss[c]) << f.shift[c];
    }
    return out;
}

}  // namespace

void KeyedCopyPixels(const Format& f, const Rows& r, uint32_t key) {
    const uint32_t colour = f.bytes == 2 ? 0xffffu : ColourBits(f);
    for (uint32_t y = 0; y < r.height; ++y) {
        const uint8_t* s = r.src + y * r.srcPitch;
        uint8_t* d = r.dst + y * r.dstPitch;
        for (uint32_t x = 0; x < r.width; ++x, s += f.bytes, d += f.bytes) {
            const uint32_t v = LoadPixel(s, f.bytes);
            if (v != key) StorePixel(d, f.bytes, v & colour);
        }
    }
}

void KeyedBlendPixels(const Format& f, const Rows& r, uint32_t key, uint8_t alpha) {
    for (uint32_t y = 0; y < r.height; ++y) {
        const uint8_t* s = r.src + y * r.srcPitch;
        uint8_t* d = r.dst + y * r.dstPitch;
        for (uint32_t x = 0; x < r.width; ++x, s += f.bytes, d += f.bytes) {
            const uint32_t v = LoadPixel(s, f.bytes);
            if (v != key) StorePixel(d, f.bytes, BlendPixel(f, v, LoadPixel(d, f.bytes), alpha));
        }
    }
}

namespace {

// ---- Sixteen bytes at a time ----
//
// The blend in lanes of 16 bits, one channel a lane, from the narrow channel itself: with t =
// (src - dst) * alpha + (2^bits - 1) taken modulo 2^16, the channel is dst + (t >> 8) modulo
// 2^bits, and bit 8 of dst + (t >> 8) is set exactly when SDL's sum wrapped below zero. (Widening
// by the loss multiplies the difference and SDL's 255 alike; no product leaves 16 bits but a
// wrapped negative one, which the modulo puts right.)

#if VEXLET_PAINT_SSE2
struct V {
    using T = __m128i;
    using Count = __m128i;
    static T Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
    static void Store(uint8_t* p, T v) { _mm_storeu_si128(reinterpret_cast<T*>(p), v); }
    static T Splat16(uint32_t k) { return _mm_set1_epi16(static_cast<short>(k)); }
    static T Splat32(uint32_t k) { return _mm_set1_epi32(static_cast<int>(k)); }
    static Count Bits(int n) { return _mm_cvtsi32_si128(n); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
    static T Sub16(T a, T b) { return _mm_sub_epi16(a, b); }
    static T Mul16(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T Right16(T v, Count n) { return _mm_srl_epi16(v, n); }
    static T Left16(T v, Count n) { return _mm_sll_epi16(v, n); }
    static T Right16By8(T v) { return _mm_srli_epi16(v, 8); }
    static T Left32By24(T v) { return _mm_slli_epi32(v, 24); }
    static T Eq16(T a, T b) { return _mm_cmpeq_epi16(a, b); }
    static T Eq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
    static T Select(T m, T a, T b) {
        return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    }
    static bool All(T m) { return _mm_movemask_epi8(m) == 0xffff; }
    static T WidenLow(T v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static T WidenHigh(T v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    // Lanes of 0 to 255 back to bytes.
    static T Narrow(T low, T high) { return _mm_packus_epi16(low, high); }
};
#define VEXLET_PAINT_VECTORS 1
#elif VEXLET_PAINT_NEON
struct V {
    using T = uint16x8_t;
    using Count = int16x8_t;
    static T Load(const uint8_t* p) { return vreinterpretq_u16_u8(vld1q_u8(p)); }
    static void Store(uint8_t* p, T v) { vst1q_u8(p, vreinterpretq_u8_u16(v)); }
    static T Splat16(uint32_t k) { return vdupq_n_u16(static_cast<uint16_t>(k)); }
    static T Splat32(uint32_t k) { return vreinterpretq_u16_u32(vdupq_n_u32(k)); }
    static Count Bits(int n) { return vdupq_n_s16(static_cast<int16_t>(n)); }
    static T And(T a, T b) { return vandq_u16(a, b); }
    static T Or(T a, T b) { return vorrq_u16(a, b); }
    static T Add16(T a, T b) { return vaddq_u16(a, b); }
    static T Sub16(T a, T b) { return vsubq_u16(a, b); }
    static T Mul16(T a, T b) { return vmulq_u16(a, b); }
    static T Right16(T v, Count n) { return vshlq_u16(v, vnegq_s16(n)); }
    static T Left16(T v, Count n) { return vshlq_u16(v, n); }
    static T Right16By8(T v) { return vshrq_n_u16(v, 8); }
    static T Left32By24(T v) {
        return vreinterpretq_u16_u32(vshlq_n_u32(vreinterpretq_u32_u16(v), 24));
    }
    static T Eq16(T a, T b) { return vceqq_u16(a, b); }
    static T Eq32(T a, T b) {
        return vreinterpretq_u16_u32(vceqq_u32(vreinterpretq_u32_u16(a), vreinterpretq_u32_u16(b)));
    }
    static T Select(T m, T a, T b) { return vbslq_u16(m, a, b); }
    // No across-vector minimum on 32-bit ARM: both halves as 64-bit words.
    static bool All(T m) {
        const uint64x2_t q = vreinterpretq_u64_u16(m);
        return (vgetq_lane_u64(q, 0) & vgetq_lane_u64(q, 1)) == ~uint64_t{0};
    }
    static T WidenLow(T v) { return vmovl_u8(vget_low_u8(vreinterpretq_u8_u16(v))); }
    static T WidenHigh(T v) { return vmovl_u8(vget_high_u8(vreinterpretq_u8_u16(v))); }
    static T Narrow(T low, T high) {
        return vreinterpretq_u16_u8(vcombine_u8(vmovn_u16(low), vmovn_u16(high)));
    }
};
#define VEXLET_PAINT_VECTORS 1
#endif

#if VEXLET_PAINT_VECTORS
using T = V::T;

// 2-byte pixels: eight a vector. A key beyond 16 bits equals no pixel.
struct Keys16 {
    T key, keyable;
    explicit Keys16(uint32_t k)
        : key(V::Splat16(k)), keyable(V::Splat16(k <= 0xffff ? 0xffff : 0)) {}
    T Keyed(T s) const { return V::And(V::Eq16(s, key), keyable); }
};

struct Copy16 {
    Keys16 keys;
    explicit Copy16(const Format&, uint32_t key) : keys(key) {}
    void Apply(const uint8_t* s, uint8_t* d) const {
        const T sv = V::Load(s);
        const T keyed = keys.Keyed(sv);
        if (V::All(keyed)) return;
        V::Store(d, V::Select(keyed, V::Load(d), sv));
    }
};

struct Blend16 {
    Keys16 keys;
    T alpha;
    T channel[3];  // the channel's bits at the bottom of a lane: also its rounding constant
    V::Count at[3];
    Blend16(const Format& f, uint32_t key, unsigned a) : keys(key), alpha(V::Splat16(a)) {
        for (int c = 0; c < 3; ++c) {
            channel[c] = V::Splat16(0xffu >> f.loss[c]);
            at[c] = V::Bits(f.shift[c]);
        }
    }
    T Blend(T s, T d) const {
        T out = V::Splat16(0);
        for (int c = 0; c < 3; ++c) {
            const T sc = V::And(V::Right16(s, at[c]), channel[c]);
            const T dc = V::And(V::Right16(d, at[c]), channel[c]);
            const T t = V::Add16(V::Mul16(V::Sub16(sc, dc), alpha), channel[c]);
            const T moved = V::Add16(dc, V::Right16By8(t));
            out = V::Or(out, V::Left16(V::And(moved, channel[c]), at[c]));
        }
        return out;
    }
    void Apply(const uint8_t* s, uint8_t* d) const {
        const T sv = V::Load(s);
        const T keyed = keys.Keyed(sv);
        if (V::All(keyed)) return;
        const T dv = V::Load(d);
        V::Store(d, V::Select(keyed, dv, Blend(sv, dv)));
    }
};

// 4-byte pixels: four a vector, every byte its own lane when blended.
struct Copy32 {
    T key, colour;
    Copy32(const Format& f, uint32_t k) : key(V::Splat32(k)), colour(V::Splat32(ColourBits(f))) {}
    void Apply(const uint8_t* s, uint8_t* d) const {
        const T sv = V::Load(s);
        const T keyed = V::Eq32(sv, key);
        if (V::All(keyed)) return;
        V::Store(d, V::Select(keyed, V::Load(d), V::And(sv, colour)));
    }
};

struct Blend32 {
    T key, colour, alpha, bytes, wrapBit;
    Blend32(const Format& f, uint32_t k, unsigned a)
        : key(V::Splat32(k)),
          colour(V::Splat32(ColourBits(f))),
          alpha(V::Splat16(a)),
          bytes(V::Splat16(0xff)),
          // The wrap of the channel in byte 0 shows in bit 24; the others' go past bit 31.
          wrapBit(V::Splat32(f.shift[0] == 0 || f.shift[1] == 0 || f.shift[2] == 0 ? 1 : 0)) {}
    T Half(T s, T d) const {
        const T t = V::Add16(V::Mul16(V::Sub16(s, d), alpha), bytes);
        return V::Add16(d, V::Right16By8(t));
    }
    void Apply(const uint8_t* s, uint8_t* d) const {
        const T sv = V::Load(s);
        const T keyed = V::Eq32(sv, key);
        if (V::All(keyed)) return;
        const T dv = V::Load(d);
        const T low = Half(V::WidenLow(sv), V::WidenLow(dv));
        const T high = Half(V::WidenHigh(sv), V::WidenHigh(dv));
        const T moved = V::And(V::Narrow(V::And(low, bytes), V::And(high, bytes)), colour);
        const T wraps = V::Narrow(V::Right16By8(low), V::Right16By8(high));
        const T out = V::Or(moved, V::Left32By24(V::And(wraps, wrapBit)));
        V::Store(d, V::Select(keyed, dv, out));
    }
};

// Whole vectors while they fit in the row; the rest through a vector's worth of scratch, so the
// last pixels take the same arithmetic and nothing past the row is read or written.
template <typename Op>
void PaintRows(const Rows& r, int bytesPerPixel, const Op& op) {
    const uint32_t rowBytes = r.width * static_cast<uint32_t>(bytesPerPixel);
    for (uint32_t y = 0; y < r.height; ++y) {
        const uint8_t* s = r.src + y * r.srcPitch;
        uint8_t* d = r.dst + y * r.dstPitch;
        uint32_t i = 0;
        for (; i + 16 <= rowBytes; i += 16) op.Apply(s + i, d + i);
        if (i == rowBytes) continue;
        uint8_t sTail[16] = {}, dTail[16] = {};
        const uint32_t n = rowBytes - i;
        std::memcpy(sTail, s + i, n);
        std::memcpy(dTail, d + i, n);
        op.Apply(sTail, dTail);
        std::memcpy(d + i, dTail, n);
    }
}
#endif

}  // namespace

bool Paints(const Format& f, const uint32_t masks[3]) {
    if (f.bytes != 2 && f.bytes != 4) return false;
    for (int c = 0; c < 3; ++c) {
        if (f.loss[c] > 7 || f.shift[c] >= 8 * f.bytes) return false;
        if (f.bytes == 4 && (f.loss[c] != 0 || f.shift[c] % 8 != 0)) return false;
        if (masks[c] != ChannelMask(f, c)) return false;
        if (f.bytes == 2 && masks[c] > 0xffff) return false;
    }
    const uint32_t all = masks[0] | masks[1] | masks[2];
    const int bits = 24 - f.loss[0] - f.loss[1] - f.loss[2];
    return static_cast<int>(__builtin_popcount(all)) == bits;  // no two channels share a bit
}

void KeyedCopy(const Format& f, const Rows& r, uint32_t key) {
#if VEXLET_PAINT_VECTORS
    if (f.bytes == 2)
        PaintRows(r, 2, Copy16(f, key));
    else
        PaintRows(r, 4, Copy32(f, key));
#else
    KeyedCopyPixels(f, r, key);
#endif
}

void KeyedBlend(const Format& f, const Rows& r, uint32_t key, uint8_t alpha) {
#if VEXLET_PAINT_VECTORS
    if (f.bytes == 2)
        PaintRows(r, 2, Blend16(f, key, alpha));
    else
        PaintRows(r, 4, Blend32(f, key, alpha));
#else
    KeyedBlendPixels(f, r, key, alpha);
#endif
}

const char* Path() {
#if VEXLET_PAINT_SSE2
    return "sse2";
#elif VEXLET_PAINT_NEON
    return "neon";
#else
    return "portable";
#endif
}

}  // namespace vexlet_paint
