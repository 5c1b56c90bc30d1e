// The sets of kernels the scans and the painter can run, which of them this build and this
// processor have, and the widest, asked of the processor once.
#ifndef VEXLET_KERNELS_H
#define VEXLET_KERNELS_H

namespace vexlet_kernels {

// Plain words everywhere (one pixel at a time for the painter, 64-bit words for the scans);
// 16-byte vectors (SSE2 on x86, NEON on ARM, WebAssembly's SIMD in a browser) where the compiler
// targets them; 32-byte AVX2 vectors besides on x86-64 processors that have them. Each set a
// build has implies the narrower ones. The painter runs the set named here; the pixel tests keep a
// table of their own sets (overlap/overlap.h), which have no AVX2, and take the popcnt answer
// below.
enum class Kernels { kPortable, kVectors, kWide };

// What the processor offers the kernels: asked once, in kernels.cpp.
struct Processor {
    Kernels widest;
    bool popcnt;  // x86's POPCNT, for the vector kernels' mask count
};
Processor AskProcessor();
inline const Processor& ThisProcessor() {
    static const Processor p = AskProcessor();  // the answers cannot change while the program runs
    return p;
}

// The widest set this build has and this processor runs, which the engines take; tests and
// benchmarks name one.
inline Kernels Widest() { return ThisProcessor().widest; }
inline bool Has(Kernels k) { return k <= Widest(); }

// The set that runs for k: k itself where Has(k), else the widest.
inline Kernels Runs(Kernels k) { return Has(k) ? k : Widest(); }

}  // namespace vexlet_kernels

#endif
