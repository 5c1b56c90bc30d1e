/*
 * Answers which kernel set can run, from processor flags probed on first use and then kept. Has
 * combines those flags with the build's macros, and Widest, Runs and Name all rest on it.
 */
#include "kernels.h"

#include "simd.h"

namespace vexlet_kernels {

namespace {

// A flag left false also means the build lacks those kernels, since its probe is compiled out.
struct Processor {
    bool avx2 = false;
    bool popcnt = false;
};

// Asked once: the answers cannot change while the program runs.
const Processor& ThisProcessor() {
    static const Processor p = [] {
        Processor q;
#if VEXLET_SIMD_POPCNT || VEXLET_SIMD_AVX2
        __builtin_cpu_init();
#endif
#if VEXLET_SIMD_AVX2
        q.avx2 = __builtin_cpu_supports("avx2");
#endif
#if VEXLET_SIMD_POPCNT
        q.popcnt = __builtin_cpu_supports("popcnt");
#endif
        return q;
    }();
    return p;
}

}  // namespace

bool Has(Kernels k) {
    switch (k) {
    case Kernels::kWide: return ThisProcessor().avx2;
#if VEXLET_SIMD
    case Kernels::kVectors: return true;
#endif
    case Kernels::kPortable: return true;
    // Without VEXLET_SIMD, kVectors lands here.
    default: return false;
    }
}

Kernels Widest() {
    static const Kernels widest = Has(Kernels::kWide)      ? Kernels::kWide
                                  : Has(Kernels::kVectors) ? Kernels::kVectors
                                                           : Kernels::kPortable;
    return widest;
}

Kernels Runs(Kernels k) {
    // The order matters: kWide without AVX2 becomes kVectors, which the next test can lower again
    // to kPortable.
    if (k == Kernels::kWide && !Has(k)) k = Kernels::kVectors;
    if (k == Kernels::kVectors && !Has(k)) k = Kernels::kPortable;
    return k;
}

const char* Name(Kernels k) {
    switch (Runs(k)) {
    case Kernels::kWide: return "avx2";
#if VEXLET_SIMD
    case Kernels::kVectors: return vexlet_simd::Lanes::kName;
#endif
    default: return "portable";
    }
}

bool HasPopcount() { return ThisProcessor().popcnt; }

}  // namespace vexlet_kernels
