// What the scans and masks share: the portable set's tag, a pixel's opacity, lanes of its width.
#ifndef VEXLET_OVERLAP_LANES_H
#define VEXLET_OVERLAP_LANES_H

#include <cstdint>
#include <type_traits>

#include "base/compiler.h"
#include "base/depth.h"
#include "base/simd.h"

namespace vexlet_overlap {
// Internal linkage throughout, like simd.h whose lanes it is written over: each unit its own copy.
namespace {

// The kernels come in two sets, each a type the scans, the mask building and the mask comparisons
// are written for: Words, the portable 64-bit words, and the vector lanes of simd.h.
struct Words {
    static constexpr const char* kName = "portable";
};

// A pixel of the storage, opaque where it is not the key (which the callers have made one that
// some pixel can equal).
template <vexlet_depth::Storage S>
struct Pixel : vexlet_depth::Layout<S> {
    using L = vexlet_depth::Layout<S>;
    using Key = std::conditional_t<S == vexlet_depth::Storage::k24, uint32_t, typename L::Word>;
    static Key KeyOf(uint32_t key) { return static_cast<Key>(key); }
    static bool Opaque(const uint8_t* p, Key key) { return L::Read(p) != key; }
};

#if VEXLET_SIMD
// Lanes of a pixel's width.
template <class V, typename Word>
typename V::T Splat(Word key) {
    if constexpr (sizeof(Word) == 1) return V::Splat8(key);
    if constexpr (sizeof(Word) == 2) return V::Splat16(key);
    if constexpr (sizeof(Word) == 4) return V::Splat32(key);
}

template <class V, typename Word>
typename V::T Eq(typename V::T a, typename V::T b) {
    if constexpr (sizeof(Word) == 1) return V::Eq8(a, b);
    if constexpr (sizeof(Word) == 2) return V::Eq16(a, b);
    if constexpr (sizeof(Word) == 4) return V::Eq32(a, b);
}
#endif

}  // namespace
}  // namespace vexlet_overlap

#endif
