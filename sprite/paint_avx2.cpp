// The painting kernels in 32-byte AVX2 vectors, built with -mavx2 and run only on processors that
// have it (kernels.cpp asks the processor).
#include "paint_vectors.h"
#include "simd.h"

namespace vexlet_paint {

namespace {
using V = vexlet_simd::WideLanes;
}  // namespace

namespace avx2 {

void KeyedCopy(const Format& f, const Rows& r, uint32_t key) { vectors::KeyedCopy<V>(f, r, key); }

void KeyedBlend(const Format& f, const Rows& r, uint32_t key, unsigned alpha) {
    vectors::KeyedBlend<V>(f, r, key, alpha);
}

}  // namespace avx2

}  // namespace vexlet_paint
