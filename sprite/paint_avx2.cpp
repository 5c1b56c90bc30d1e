// The painting kernels in 32-byte AVX2 vectors, built with -mavx2 and run only on processors that
// have it (paint.cpp asks the processor).
#include <immintrin.h>

#include "paint_vectors.h"

namespace vexlet_paint {

namespace {

struct V {
    using T = __m256i;
    using Count = __m128i;
    static T Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
    static void Store(uint8_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<T*>(p), v); }
    static T Splat16(uint32_t k) { return _mm256_set1_epi16(static_cast<short>(k)); }
    static T Splat32(uint32_t k) { return _mm256_set1_epi32(static_cast<int>(k)); }
    static Count Bits(int n) { return _mm_cvtsi32_si128(n); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
    static T Sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T Mul16(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T Right16(T v, Count n) { return _mm256_srl_epi16(v, n); }
    static T Left16(T v, Count n) { return _mm256_sll_epi16(v, n); }
    template <int N>
    static T Right16(T v) {
        return _mm256_srli_epi16(v, N);
    }
    template <int N>
    static T Left16(T v) {
        return _mm256_slli_epi16(v, N);
    }
    template <int N>
    static T Left32(T v) {
        return _mm256_slli_epi32(v, N);
    }
    static T Eq16(T a, T b) { return _mm256_cmpeq_epi16(a, b); }
    static T Eq32(T a, T b) { return _mm256_cmpeq_epi32(a, b); }
    static T Select(T m, T a, T b) { return _mm256_blendv_epi8(b, a, m); }
    static bool All(T m) { return _mm256_movemask_epi8(m) == -1; }
};

}  // namespace

namespace avx2 {

void KeyedCopy(const Format& f, const Rows& r, uint32_t key) { vectors::KeyedCopy<V>(f, r, key); }

void KeyedBlend(const Format& f, const Rows& r, uint32_t key, unsigned alpha) {
    vectors::KeyedBlend<V>(f, r, key, alpha);
}

}  // namespace avx2

}  // namespace vexlet_paint
