// The painting kernels in 32-byte AVX2 vectors, built with -mavx2 and run only on processors that
// have it (kernels.cpp asks the processor).
#include "base/simd.h"
#include "paint/paint_vectors.h"

namespace vexlet_paint {

extern const KernelSet kAvx2;
const KernelSet kAvx2 = vectors::Set<vexlet_simd::WideLanes>(vexlet_kernels::Kernels::kWide);

}  // namespace vexlet_paint
