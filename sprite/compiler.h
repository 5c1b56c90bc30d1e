// The compiler hints of the hot loops, spelled once: always inline, likely and unlikely tests.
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
