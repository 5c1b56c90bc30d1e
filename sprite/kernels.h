// The sets of kernels the scans and the painter can run, which of them this build and this
// processor have, and the widest, asked of the processor once.
#ifndef VEXLET_KERNELS_H
#define VEXLET_KERNELS_H

namespace vexlet_kernels {

// Plain words everywhere (one pixel at a time for the painter, 64-bit words for the scans);
// 16-byte vectors (SSE2 on x86, NEON on ARM) where the compiler targets them; 32-byte AVX2 vectors
// besides on x86-64 processors that have them. An engine without kernels of a width runs the next
// narrower set it has: the scans have no AVX2 kernels.
enum class Kernels { kPortable, kVectors, kWide };

// Whether this build has the set and this processor runs it. Tests and benchmarks name a set; the
// engines take the widest one.
bool Has(Kernels k);
Kernels Widest();

// The set that runs for k: k itself where Has(k), else the next narrower one that does.
Kernels Runs(Kernels k);

// The instruction set of the set that runs for k: "avx2", "sse2", "neon" or "portable".
const char* Name(Kernels k);

// Whether the vector kernels may use x86's POPCNT: built beside SSE2, and this processor has it.
bool HasPopcount();

}  // namespace vexlet_kernels

#endif
