#include "paint/paint.h"

#include <cstring>

#include "base/simd.h"
#include "paint/paint_formats.h"
#if VEXLET_SIMD
#include "paint/paint_vectors.h"
#endif

namespace vexlet_paint {

#if VEXLET_SIMD_AVX2
extern const KernelSet kAvx2;  // paint_avx2.cpp
#endif

namespace {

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
        const uint32_t mask = ChannelBits(f, c);
        const unsigned sc = ((s & mask) >> f.shift[c]) << f.loss[c];
        unsigned dc = ((d & mask) >> f.shift[c]) << f.loss[c];
        dc = (((sc - dc) * alpha + 255) >> 8) + dc;
        out |= (dc >> f.loss[c]) << f.shift[c];
    }
    return out;
}

void CopyPixels(const Format& f, const Rows& r, uint32_t key) {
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

void BlendPixels(const Format& f, const Rows& r, uint32_t key, unsigned alpha) {
    for (uint32_t y = 0; y < r.height; ++y) {
        const uint8_t* s = r.src + y * r.srcPitch;
        uint8_t* d = r.dst + y * r.dstPitch;
        for (uint32_t x = 0; x < r.width; ++x, s += f.bytes, d += f.bytes) {
            const uint32_t v = LoadPixel(s, f.bytes);
            if (v != key) StorePixel(d, f.bytes, BlendPixel(f, v, LoadPixel(d, f.bytes), alpha));
        }
    }
}

// The portable set: a known layout's fixed kernels for the rows they take, the general one-pixel
// path for the rest.
template <FormatId kId>
void PortableCopy(const Format& f, const Rows& r, uint32_t key) {
    if constexpr (Fixed(kId)) {
        if (Aligned(r, f.bytes)) return formats::kLayoutKernels[int(kId)].copy(r, key);
    }
    CopyPixels(f, r, key);
}

template <FormatId kId>
void PortableBlend(const Format& f, const Rows& r, uint32_t key, unsigned alpha) {
    if constexpr (Fixed(kId)) {
        if (Aligned(r, f.bytes)) return formats::kLayoutKernels[int(kId)].blend(r, key, alpha);
    }
    BlendPixels(f, r, key, alpha);
}

constexpr KernelSet kPortable = {
    vexlet_kernels::Kernels::kPortable,
    "portable",
    {PortableCopy<FormatId::kRgb565>, PortableCopy<FormatId::kRgb555>,
     PortableCopy<FormatId::kXrgb8888>, PortableCopy<FormatId::kXbgr8888>,
     PortableCopy<FormatId::kOther16>, PortableCopy<FormatId::kOther32>},
    {PortableBlend<FormatId::kRgb565>, PortableBlend<FormatId::kRgb555>,
     PortableBlend<FormatId::kXrgb8888>, PortableBlend<FormatId::kXbgr8888>,
     PortableBlend<FormatId::kOther16>, PortableBlend<FormatId::kOther32>},
};

#if VEXLET_SIMD
constexpr KernelSet kVectors = vectors::Set<vexlet_simd::Lanes>(vexlet_kernels::Kernels::kVectors);
#endif

// Every set this build has, narrowest first, at the index of its vexlet_kernels::Kernels.
const KernelSet* const kBuilt[] = {
    &kPortable,
#if VEXLET_SIMD
    &kVectors,
#endif
#if VEXLET_SIMD_AVX2
    &kAvx2,
#endif
};

}  // namespace

FormatId Identify(const Format& f) {
    for (const KnownFormat& k : kKnownFormats) {
        const Format& c = k.format;
        if (f.bytes == c.bytes && f.shift[0] == c.shift[0] && f.shift[1] == c.shift[1] &&
            f.shift[2] == c.shift[2] && f.loss[0] == c.loss[0] && f.loss[1] == c.loss[1] &&
            f.loss[2] == c.loss[2])
            return k.id;
    }
    return f.bytes == 2 ? FormatId::kOther16 : FormatId::kOther32;
}

bool Paints(const Format& f, const uint32_t masks[3]) {
    if (f.bytes != 2 && f.bytes != 4) return false;
    for (int c = 0; c < 3; ++c) {
        if (f.loss[c] > 7 || f.shift[c] >= 8 * f.bytes) return false;
        if (f.bytes == 4 && (f.loss[c] != 0 || f.shift[c] % 8 != 0)) return false;
        if (masks[c] != ChannelBits(f, c) || (f.bytes == 2 && masks[c] > 0xffff)) return false;
    }
    // No two channels share a bit (each mask holds its channel's width of bits).
    return (masks[0] & masks[1]) == 0 && (masks[0] & masks[2]) == 0 && (masks[1] & masks[2]) == 0;
}

const KernelSets& Sets() {
    // The sets the processor runs: every built one up to the widest it has, asked once.
    static const KernelSets sets = {kBuilt, static_cast<int>(vexlet_kernels::Widest()) + 1};
    return sets;
}

const KernelSet& Set(vexlet_kernels::Kernels k) {
    return *kBuilt[static_cast<int>(vexlet_kernels::Runs(k))];
}

}  // namespace vexlet_paint
