#include "paint.h"

#include <cstring>

#include "paint_formats.h"

// SSE2 on x86, NEON on ARM (32 and 64 bits) where the compiler targets it, AVX2 besides on x86
// processors that have it; one pixel at a time everywhere else, and wherever VEXLET_PORTABLE asks
// for it. The vector kernels read pixels as little-endian lanes.
#if defined(__SSE2__) && !defined(VEXLET_PORTABLE)
#define VEXLET_PAINT_SSE2 1
#include <emmintrin.h>
#elif defined(__ARM_NEON) && !defined(VEXLET_PORTABLE) && !defined(__ARM_BIG_ENDIAN)
#define VEXLET_PAINT_NEON 1
#include <arm_neon.h>
#endif
#if (VEXLET_PAINT_SSE2 || VEXLET_PAINT_NEON)
#define VEXLET_PAINT_VECTORS 1
#include "paint_vectors.h"
#endif
#if VEXLET_PAINT_SSE2 && defined(VEXLET_PAINT_HAS_AVX2)
#define VEXLET_PAINT_WIDE 1
#endif

namespace vexlet_paint {

#if VEXLET_PAINT_WIDE
namespace avx2 {  // paint_avx2.cpp
void KeyedCopy(const Format& f, const Rows& r, uint32_t key);
void KeyedBlend(const Format& f, const Rows& r, uint32_t key, unsigned alpha);
}  // namespace avx2
#endif

namespace {

uint32_t ChannelMask(const Format& f, int c) { return (0xffu >> f.loss[c]) << f.shift[c]; }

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

void CopyPixels(const Format& f, const Rows& r, uint32_t key) {
    if (formats::KeyedCopy(f, r, key)) return;
    const uint32_t colour =
        f.bytes == 2 ? 0xffffu : ChannelMask(f, 0) | ChannelMask(f, 1) | ChannelMask(f, 2);
    for (uint32_t y = 0; y < r.height; ++y) {
        const uint8_t* s = r.src + y * r.srcPitch;
        uint8_t* d = r.dst + y * r.dstPitch;
        for (uint32_t x = 0; x < r.width; ++x, s += f.bytes, d += f.bytes) {
            const uint32_t v = LoadPixel(s, f.bytes);
            if (v != key) StorePixel(d, f.bytes, v & colour);
        }
    }
}

void BlendPixels(const Format& f, const Rows& r, uint32_t key, unsigned alpha) {
    if (formats::KeyedBlend(f, r, key, alpha)) return;
    for (uint32_t y = 0; y < r.height; ++y) {
        const uint8_t* s = r.src + y * r.srcPitch;
        uint8_t* d = r.dst + y * r.dstPitch;
        for (uint32_t x = 0; x < r.width; ++x, s += f.bytes, d += f.bytes) {
            const uint32_t v = LoadPixel(s, f.bytes);
            if (v != key) StorePixel(d, f.bytes, BlendPixel(f, v, LoadPixel(d, f.bytes), alpha));
        }
    }
}

// ---- Sixteen bytes at a time ----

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
    template <int N>
    static T Right16(T v) {
        return _mm_srli_epi16(v, N);
    }
    template <int N>
    static T Left16(T v) {
        return _mm_slli_epi16(v, N);
    }
    template <int N>
    static T Left32(T v) {
        return _mm_slli_epi32(v, N);
    }
    static T Eq16(T a, T b) { return _mm_cmpeq_epi16(a, b); }
    static T Eq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
    // m ? a : b, lane by lane.
    static T Select(T m, T a, T b) {
        return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    }
    static bool All(T m) { return _mm_movemask_epi8(m) == 0xffff; }
};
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
    // NEON's immediate shifts take 1 and up.
    template <int N>
    static T Right16(T v) {
        if constexpr (N == 0)
            return v;
        else
            return vshrq_n_u16(v, N);
    }
    template <int N>
    static T Left16(T v) {
        if constexpr (N == 0)
            return v;
        else
            return vshlq_n_u16(v, N);
    }
    template <int N>
    static T Left32(T v) {
        return vreinterpretq_u16_u32(vshlq_n_u32(vreinterpretq_u32_u16(v), N));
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
};
#endif

#if VEXLET_PAINT_WIDE
bool HasAvx2() { return __builtin_cpu_supports("avx2"); }
#endif

}  // namespace

bool Paints(const Format& f, const uint32_t masks[3]) {
    if (f.bytes != 2 && f.bytes != 4) return false;
    uint32_t all = 0;
    int bits = 0;
    for (int c = 0; c < 3; ++c) {
        if (f.loss[c] > 7 || f.shift[c] >= 8 * f.bytes) return false;
        if (f.bytes == 4 && (f.loss[c] != 0 || f.shift[c] % 8 != 0)) return false;
        if (masks[c] != ChannelMask(f, c) || (f.bytes == 2 && masks[c] > 0xffff)) return false;
        all |= masks[c];
        bits += 8 - f.loss[c];
    }
    return __builtin_popcount(all) == bits;  // no two channels share a bit
}

bool Has(Kernels k) {
#if VEXLET_PAINT_WIDE
    if (k == Kernels::kWide) return HasAvx2();
#endif
#if VEXLET_PAINT_VECTORS
    if (k == Kernels::kVectors) return true;
#endif
    return k == Kernels::kPortable;
}

namespace {
Kernels Best() {
#if VEXLET_PAINT_WIDE
    if (HasAvx2()) return Kernels::kWide;
#endif
    return Has(Kernels::kVectors) ? Kernels::kVectors : Kernels::kPortable;
}
}  // namespace

void KeyedCopy(Kernels k, const Format& f, const Rows& r, uint32_t key) {
    switch (k) {
#if VEXLET_PAINT_WIDE
    case Kernels::kWide: avx2::KeyedCopy(f, r, key); return;
#endif
#if VEXLET_PAINT_VECTORS
    case Kernels::kVectors: vectors::KeyedCopy<V>(f, r, key); return;
#endif
    default: CopyPixels(f, r, key); return;
    }
}

void KeyedBlend(Kernels k, const Format& f, const Rows& r, uint32_t key, uint8_t alpha) {
    switch (k) {
#if VEXLET_PAINT_WIDE
    case Kernels::kWide: avx2::KeyedBlend(f, r, key, alpha); return;
#endif
#if VEXLET_PAINT_VECTORS
    case Kernels::kVectors: vectors::KeyedBlend<V>(f, r, key, alpha); return;
#endif
    default: BlendPixels(f, r, key, alpha); return;
    }
}

void KeyedCopy(const Format& f, const Rows& r, uint32_t key) { KeyedCopy(Best(), f, r, key); }

void KeyedBlend(const Format& f, const Rows& r, uint32_t key, uint8_t alpha) {
    KeyedBlend(Best(), f, r, key, alpha);
}

const char* Path() {
    switch (Best()) {
    case Kernels::kWide: return "avx2";
#if VEXLET_PAINT_SSE2
    case Kernels::kVectors: return "sse2";
#elif VEXLET_PAINT_NEON
    case Kernels::kVectors: return "neon";
#endif
    default: return "portable";
    }
}

}  // namespace vexlet_paint
