// The compiler hints of the hot loops, spelled once: always inline (on a function or a lambda),
// never inline, cold, likely and unlikely.
#ifndef VEXLET_COMPILER_H
#define VEXLET_COMPILER_H

#if defined(__GNUC__) || defined(__clang__)
#define VEXLET_ALWAYS_INLINE __attribute__((always_inline)) inline
#define VEXLET_INLINE_LAMBDA __attribute__((always_inline))  // where `inline` cannot stand
#define VEXLET_NOINLINE __attribute__((noinline))
#define VEXLET_COLD __attribute__((noinline, cold))
#define VEXLET_LIKELY(x) __builtin_expect(!!(x), 1)
#define VEXLET_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define VEXLET_ALWAYS_INLINE inline
#define VEXLET_INLINE_LAMBDA
#define VEXLET_NOINLINE
#define VEXLET_COLD
#define VEXLET_LIKELY(x) (x)
#define VEXLET_UNLIKELY(x) (x)
#endif

#endif
