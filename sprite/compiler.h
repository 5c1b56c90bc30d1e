// The compiler hints the library's hot loops use, spelled once: a function always inlined, and a
// test that is likely or unlikely to pass. Plain code where the compiler has no such hints.
#ifndef VEXLET_COMPILER_H
#define VEXLET_COMPILER_H

#if defined(__GNUC__) || defined(__clang__)
#define VEXLET_ALWAYS_INLINE __attribute__((always_inline)) inline
#define VEXLET_LIKELY(x) __builtin_expect(!!(x), 1)
#define VEXLET_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define VEXLET_ALWAYS_INLINE inline
#define VEXLET_LIKELY(x) (x)
#define VEXLET_UNLIKELY(x) (x)
#endif

#endif
