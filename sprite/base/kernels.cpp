// Which of the kernel sets this processor runs, asked of the processor once (kernels.h).
#include "base/kernels.h"

#include "base/simd.h"

namespace vexlet_kernels {

Processor AskProcessor() {
    Processor p{Kernels::kPortable, false};
#if VEXLET_SIMD
    p.widest = Kernels::kVectors;
#endif
#if VEXLET_SIMD_POPCNT || VEXLET_SIMD_AVX2
    __builtin_cpu_init();
#endif
#if VEXLET_SIMD_AVX2
    if (__builtin_cpu_supports("avx2")) p.widest = Kernels::kWide;
#endif
#if VEXLET_SIMD_POPCNT
    p.popcnt = __builtin_cpu_supports("popcnt");
#endif
    return p;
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

}  // namespace vexlet_kernels
