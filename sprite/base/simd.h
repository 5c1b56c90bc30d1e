// The folder base/ holds what the engines share (lanes, kernel sets, depths, byte order, the
// rectangle, the compiler's words) and includes nothing of the library outside itself.
//
// The one place that decides which vector instructions a build of the engines uses, and the one
// set of lane operations the scans, the masks, the painter and the broad phase's reads are written
// over (overlap/overlap_lanes.h, paint/paint.cpp, paint/paint_avx2.cpp, group/broadphase.cpp;
// each set names itself, Lanes::kName). Every name of internal linkage or a template, so that each
// unit that includes it gets its own copy.
//
// SSE2 on x86, NEON on ARM (32-bit ARM with -mfpu=neon as 64-bit ARM; little-endian only, as the
// lanes gather bytes in that order), WebAssembly's 128-bit SIMD where Emscripten builds with
// -msimd128, AVX2 besides on x86-64 processors that have it (paint/paint_avx2.cpp, asked at run
// time); none of them where VEXLET_PORTABLE asks for the portable kernels alone.
#ifndef VEXLET_SIMD_H
#define VEXLET_SIMD_H

#include <cstdint>

#include "base/compiler.h"

#if defined(__SSE2__) && !defined(VEXLET_PORTABLE)
#define VEXLET_SIMD_SSE2 1
#define VEXLET_SIMD 1
#include <emmintrin.h>
#elif defined(__ARM_NEON) && !defined(__ARM_BIG_ENDIAN) && !defined(VEXLET_PORTABLE)
#define VEXLET_SIMD_NEON 1
#define VEXLET_SIMD 1
#include <arm_neon.h>
#elif defined(__wasm_simd128__) && !defined(VEXLET_PORTABLE)
#define VEXLET_SIMD_WASM 1
#define VEXLET_SIMD 1
#include <wasm_simd128.h>
#endif
// The AVX2 unit is built (CMake says so) only beside SSE2.
#if VEXLET_SIMD_SSE2 && defined(VEXLET_HAS_AVX2_UNIT)
#define VEXLET_SIMD_AVX2 1
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif
// A population count instruction beside the vectors: x86's POPCNT where the processor has it
// (asked at run time, in a function built for it); 64-bit ARM's count of a vector register's bits,
// always there (32-bit ARM's compiler calls a library function for it instead).
#if VEXLET_SIMD_SSE2 && (defined(__GNUC__) || defined(__clang__))
#define VEXLET_SIMD_POPCNT 1
#elif VEXLET_SIMD_NEON && defined(__aarch64__)
#define VEXLET_SIMD_POPCOUNT_INLINE 1
#endif

namespace vexlet_simd {
namespace {

// Each set has: T, a vector; Count and Count64, shift counts read at run time; loads and stores
// of unaligned bytes; lanes of 8, 16, 32 and 64 bits; masks of all-ones lanes (Eq, Select, All),
// and the signed 32-bit comparison the broad phase's reads take four boxes at a time with.
#if VEXLET_SIMD_SSE2
struct Lanes {
    using T = __m128i;
    using Count = __m128i;
    using Count64 = __m128i;
    static constexpr const char* kName = "sse2";
    static T Load(const void* p) { return _mm_loadu_si128(static_cast<const T*>(p)); }
    static void Store(void* p, T v) { _mm_storeu_si128(static_cast<T*>(p), v); }
    static T Zero() { return _mm_setzero_si128(); }
    static T Splat8(uint32_t k) { return _mm_set1_epi8(static_cast<char>(k)); }
    static T Splat16(uint32_t k) { return _mm_set1_epi16(static_cast<short>(k)); }
    static T Splat32(uint32_t k) { return _mm_set1_epi32(static_cast<int>(k)); }
    static T Splat64(uint64_t k) { return _mm_set1_epi64x(static_cast<long long>(k)); }
    static Count Bits(int n) { return _mm_cvtsi32_si128(n); }
    static Count64 Bits64(int n) { return _mm_cvtsi32_si128(n); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
    static T Sub16(T a, T b) { return _mm_sub_epi16(a, b); }
    static T Mul16(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T Right16(T v, Count n) { return _mm_srl_epi16(v, n); }
    static T Left16(T v, Count n) { return _mm_sll_epi16(v, n); }
    static T Right64(T v, Count64 n) { return _mm_srl_epi64(v, n); }
    static T Left64(T v, Count64 n) { return _mm_sll_epi64(v, n); }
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
    static T Eq8(T a, T b) { return _mm_cmpeq_epi8(a, b); }
    static T Eq16(T a, T b) { return _mm_cmpeq_epi16(a, b); }
    static T Eq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
    // m ? a : b, lane by lane.
    static T Select(T m, T a, T b) {
        return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    }
    static bool All(T m) { return _mm_movemask_epi8(m) == 0xffff; }
    static bool None(T v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, Zero())) == 0xffff; }
    // Masks of 16-bit (32-bit) lanes, two vectors narrowed into one of 8-bit (16-bit) lanes.
    static T Narrow16(T a, T b) { return _mm_packs_epi16(a, b); }
    static T Narrow32(T a, T b) { return _mm_packs_epi32(a, b); }
    // The top bit of each byte, as 16 bits, byte 0 lowest.
    static uint32_t MoveMask(T m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); }
    // Signed 32-bit lanes: a > b; and the top bit of each 32-bit lane, as 4 bits, lane 0 lowest.
    static T Greater32(T a, T b) { return _mm_cmpgt_epi32(a, b); }
    static uint32_t MoveMask32(T m) {
        return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(m)));
    }
};
#elif VEXLET_SIMD_NEON
struct Lanes {
    using T = uint16x8_t;
    using Count = int16x8_t;
    using Count64 = int64x2_t;
    static constexpr const char* kName = "neon";
    static T Load(const void* p) {
        return vreinterpretq_u16_u8(vld1q_u8(static_cast<const uint8_t*>(p)));
    }
    static void Store(void* p, T v) { vst1q_u8(static_cast<uint8_t*>(p), vreinterpretq_u8_u16(v)); }
    static T Zero() { return vdupq_n_u16(0); }
    static T Splat8(uint32_t k) {
        return vreinterpretq_u16_u8(vdupq_n_u8(static_cast<uint8_t>(k)));
    }
    static T Splat16(uint32_t k) { return vdupq_n_u16(static_cast<uint16_t>(k)); }
    static T Splat32(uint32_t k) { return vreinterpretq_u16_u32(vdupq_n_u32(k)); }
    static T Splat64(uint64_t k) { return vreinterpretq_u16_u64(vdupq_n_u64(k)); }
    static Count Bits(int n) { return vdupq_n_s16(static_cast<int16_t>(n)); }
    static Count64 Bits64(int n) { return vdupq_n_s64(n); }
    static T And(T a, T b) { return vandq_u16(a, b); }
    static T Or(T a, T b) { return vorrq_u16(a, b); }
    static T Add16(T a, T b) { return vaddq_u16(a, b); }
    static T Sub16(T a, T b) { return vsubq_u16(a, b); }
    static T Mul16(T a, T b) { return vmulq_u16(a, b); }
    // NEON shifts left by a signed count, right by a negative one.
    static T Right16(T v, Count n) { return vshlq_u16(v, vnegq_s16(n)); }
    static T Left16(T v, Count n) { return vshlq_u16(v, n); }
    static T Right64(T v, Count64 n) {
        return vreinterpretq_u16_u64(
            vshlq_u64(vreinterpretq_u64_u16(v), vsubq_s64(vdupq_n_s64(0), n)));
    }
    static T Left64(T v, Count64 n) {
        return vreinterpretq_u16_u64(vshlq_u64(vreinterpretq_u64_u16(v), n));
    }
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
    static T Eq8(T a, T b) {
        return vreinterpretq_u16_u8(vceqq_u8(vreinterpretq_u8_u16(a), vreinterpretq_u8_u16(b)));
    }
    static T Eq16(T a, T b) { return vceqq_u16(a, b); }
    static T Eq32(T a, T b) {
        return vreinterpretq_u16_u32(vceqq_u32(vreinterpretq_u32_u16(a), vreinterpretq_u32_u16(b)));
    }
    static T Select(T m, T a, T b) { return vbslq_u16(m, a, b); }
    // 32-bit ARM has no across-vector minimum or maximum: both halves as 64-bit words.
    static bool All(T m) {
        const uint64x2_t q = vreinterpretq_u64_u16(m);
        return (vgetq_lane_u64(q, 0) & vgetq_lane_u64(q, 1)) == ~uint64_t{0};
    }
    static bool None(T v) {
        const uint64x2_t q = vreinterpretq_u64_u16(v);
        return (vgetq_lane_u64(q, 0) | vgetq_lane_u64(q, 1)) == 0;
    }
    static T Narrow16(T a, T b) {
        return vreinterpretq_u16_u8(vcombine_u8(vmovn_u16(a), vmovn_u16(b)));
    }
    static T Narrow32(T a, T b) {
        return vcombine_u16(vmovn_u32(vreinterpretq_u32_u16(a)),
                            vmovn_u32(vreinterpretq_u32_u16(b)));
    }
    // NEON has no movemask: each byte keeps its own bit of a weight, and three pairwise additions
    // gather them into two bytes.
    static uint32_t MoveMask(T m) {
        const uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const uint8x16_t bits = vandq_u8(vreinterpretq_u8_u16(m), vld1q_u8(weights));
        uint8x8_t sum = vpadd_u8(vget_low_u8(bits), vget_high_u8(bits));
        sum = vpadd_u8(sum, sum);
        sum = vpadd_u8(sum, sum);
        return vget_lane_u8(sum, 0) | uint32_t{vget_lane_u8(sum, 1)} << 8;
    }
    static T Greater32(T a, T b) {
        return vreinterpretq_u16_u32(vcgtq_s32(vreinterpretq_s32_u16(a), vreinterpretq_s32_u16(b)));
    }
    static uint32_t MoveMask32(T m) {
        const uint32_t weights[4] = {1, 2, 4, 8};
        const uint32x4_t v = vandq_u32(vreinterpretq_u32_u16(m), vld1q_u32(weights));
        const uint32x2_t s = vorr_u32(vget_low_u32(v), vget_high_u32(v));
        return vget_lane_u32(s, 0) | vget_lane_u32(s, 1);
    }
};
#elif VEXLET_SIMD_WASM
struct Lanes {
    using T = v128_t;
    using Count = uint32_t;  // WebAssembly's shifts take a scalar count
    using Count64 = uint32_t;
    static constexpr const char* kName = "wasm";
    static T Load(const void* p) { return wasm_v128_load(p); }
    static void Store(void* p, T v) { wasm_v128_store(p, v); }
    static T Zero() { return wasm_i32x4_splat(0); }
    static T Splat8(uint32_t k) { return wasm_i8x16_splat(static_cast<int8_t>(k)); }
    static T Splat16(uint32_t k) { return wasm_i16x8_splat(static_cast<int16_t>(k)); }
    static T Splat32(uint32_t k) { return wasm_i32x4_splat(static_cast<int32_t>(k)); }
    static T Splat64(uint64_t k) { return wasm_i64x2_splat(static_cast<int64_t>(k)); }
    static Count Bits(int n) { return static_cast<Count>(n); }
    static Count64 Bits64(int n) { return static_cast<Count64>(n); }
    static T And(T a, T b) { return wasm_v128_and(a, b); }
    static T Or(T a, T b) { return wasm_v128_or(a, b); }
    static T Add16(T a, T b) { return wasm_i16x8_add(a, b); }
    static T Sub16(T a, T b) { return wasm_i16x8_sub(a, b); }
    static T Mul16(T a, T b) { return wasm_i16x8_mul(a, b); }
    static T Right16(T v, Count n) { return wasm_u16x8_shr(v, n); }
    static T Left16(T v, Count n) { return wasm_i16x8_shl(v, n); }
    // WebAssembly takes a shift count modulo the lane's width, where SSE2 and NEON give 0 for 64.
    static T Right64(T v, Count64 n) { return n < 64 ? wasm_u64x2_shr(v, n) : Zero(); }
    static T Left64(T v, Count64 n) { return n < 64 ? wasm_i64x2_shl(v, n) : Zero(); }
    template <int N>
    static T Right16(T v) {
        return wasm_u16x8_shr(v, N);
    }
    template <int N>
    static T Left16(T v) {
        return wasm_i16x8_shl(v, N);
    }
    template <int N>
    static T Left32(T v) {
        return wasm_i32x4_shl(v, N);
    }
    static T Eq8(T a, T b) { return wasm_i8x16_eq(a, b); }
    static T Eq16(T a, T b) { return wasm_i16x8_eq(a, b); }
    static T Eq32(T a, T b) { return wasm_i32x4_eq(a, b); }
    static T Select(T m, T a, T b) { return wasm_v128_bitselect(a, b, m); }
    static bool All(T m) { return wasm_i8x16_all_true(m); }
    static bool None(T v) { return !wasm_v128_any_true(v); }
    static T Narrow16(T a, T b) { return wasm_i8x16_narrow_i16x8(a, b); }
    static T Narrow32(T a, T b) { return wasm_i16x8_narrow_i32x4(a, b); }
    static uint32_t MoveMask(T m) { return wasm_i8x16_bitmask(m); }
    static T Greater32(T a, T b) { return wasm_i32x4_gt(a, b); }
    static uint32_t MoveMask32(T m) { return wasm_i32x4_bitmask(m); }
};
#endif

// 32-byte AVX2 vectors, in the unit built with -mavx2 only: the operations the painter needs.
#if defined(__AVX2__) && !defined(VEXLET_PORTABLE)
struct WideLanes {
    using T = __m256i;
    using Count = __m128i;
    static constexpr const char* kName = "avx2";
    static T Load(const void* p) { return _mm256_loadu_si256(static_cast<const T*>(p)); }
    static void Store(void* p, T v) { _mm256_storeu_si256(static_cast<T*>(p), v); }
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
#endif

}  // namespace
}  // namespace vexlet_simd

#endif
