#include "paint.h"

#include <cstring>

#include "paint_formats.h"
#include "simd.h"
#if VEXLET_SIMD
#include "paint_vectors.h"
#endif

namespace vexlet_paint {

#if VEXLET_SIMD_AVX2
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

#if VEXLET_SIMD
using V = vexlet_simd::Lanes;  // sixteen bytes at a time
#endif

}  // namespace

bool Paints(const Format& f, const uint32_t masks[3]) {
    if (f.bytes != 2 && f.bytes != 4) return false;
    for (int c = 0; c < 3; ++c) {
        if (f.loss[c] > 7 || f.shift[c] >= 8 * f.bytes) return false;
        if (f.bytes == 4 && (f.loss[c] != 0 || f.shift[c] % 8 != 0)) return false;
        if (masks[c] != ChannelMask(f, c) || (f.bytes == 2 && masks[c] > 0xffff)) return false;
    }
    // No two channels share a bit (each mask holds its channel's width of bits).
    return (masks[0] & masks[1]) == 0 && (masks[0] & masks[2]) == 0 && (masks[1] & masks[2]) == 0;
}

void KeyedCopy(Kernels k, const Format& f, const Rows& r, uint32_t key) {
    // A set the build or the processor lacks runs as the next narrower one.
    switch (k) {
    case Kernels::kWide:
#if VEXLET_SIMD_AVX2
        if (Has(k)) {
            avx2::KeyedCopy(f, r, key);
            return;
        }
#endif
        [[fallthrough]];
    case Kernels::kVectors:
#if VEXLET_SIMD
        vectors::KeyedCopy<V>(f, r, key);
        return;
#else
        [[fallthrough]];
#endif
    case Kernels::kPortable: CopyPixels(f, r, key); return;
    }
}

void KeyedBlend(Kernels k, const Format& f, const Rows& r, uint32_t key, uint8_t alpha) {
    // A set the build or the processor lacks runs as the next narrower one.
    switch (k) {
    case Kernels::kWide:
#if VEXLET_SIMD_AVX2
        if (Has(k)) {
            avx2::KeyedBlend(f, r, key, alpha);
            return;
        }
#endif
        [[fallthrough]];
    case Kernels::kVectors:
#if VEXLET_SIMD
        vectors::KeyedBlend<V>(f, r, key, alpha);
        return;
#else
        [[fallthrough]];
#endif
    case Kernels::kPortable: BlendPixels(f, r, key, alpha); return;
    }
}

// The widest set: known when the unit is built, but for AVX2, which the processor is asked for.
void KeyedCopy(const Format& f, const Rows& r, uint32_t key) {
#if VEXLET_SIMD_AVX2
    KeyedCopy(vexlet_kernels::Widest(), f, r, key);
#elif VEXLET_SIMD
    vectors::KeyedCopy<V>(f, r, key);
#else
    CopyPixels(f, r, key);
#endif
}

void KeyedBlend(const Format& f, const Rows& r, uint32_t key, uint8_t alpha) {
#if VEXLET_SIMD_AVX2
    KeyedBlend(vexlet_kernels::Widest(), f, r, key, alpha);
#elif VEXLET_SIMD
    vectors::KeyedBlend<V>(f, r, key, alpha);
#else
    BlendPixels(f, r, key, alpha);
#endif
}

const char* KernelName() { return vexlet_kernels::Name(vexlet_kernels::Widest()); }

}  // namespace vexlet_paint
