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

}  // namespace vexlet_kernels
