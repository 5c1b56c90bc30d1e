// The opacity masks: a sheet's pixels as one bit each, and the scans' questions asked of two.
#include <algorithm>
#include <new>
#include <type_traits>

#include "base/kernels.h"
#include "overlap/overlap.h"
#include "overlap/overlap_lanes.h"

namespace vexlet_overlap {

namespace {

using vexlet_depth::Storage;

// ---- Building masks ----

// Bits 0 .. n-1 (n at most 64): the opacity of n pixels from p.
template <Storage S>
uint64_t PixelBits(const uint8_t* p, uint32_t n, typename Pixel<S>::Key key) {
    uint64_t bits = 0;
    for (uint32_t i = 0; i < n; ++i)
        bits |= uint64_t{Pixel<S>::Opaque(p + i * Pixel<S>::kBytes, key)} << i;
    return bits;
}

#if VEXLET_SIMD
// Sixteen pixels at a time: one vector comparison per vector of pixels, the lanes narrowed to
// bytes and gathered into 16 bits, set where the pixel equals the key.
template <class V, typename Word>
uint32_t Equal16(const uint8_t* p, typename V::T keys) {
    auto eq = [&](int i) { return Eq<V, Word>(V::Load(p + 16 * i), keys); };
    if constexpr (sizeof(Word) == 1) return V::MoveMask(eq(0));
    if constexpr (sizeof(Word) == 2) return V::MoveMask(V::Narrow16(eq(0), eq(1)));
    if constexpr (sizeof(Word) == 4)
        return V::MoveMask(V::Narrow16(V::Narrow32(eq(0), eq(1)), V::Narrow32(eq(2), eq(3))));
}
#endif

// The opacity bits of a row of n pixels (n at most 64): the equal bits of the vectors inverted,
// the rest pixel by pixel. 24-bit rows go pixel by pixel in every set.
template <class L, Storage S>
uint64_t RowBits(const uint8_t* p, uint32_t n, typename Pixel<S>::Key key) {
    uint64_t bits = 0;
    uint32_t i = 0;
#if VEXLET_SIMD
    if constexpr (!std::is_same_v<L, Words> && S != Storage::k24) {
        using Word = typename Pixel<S>::Word;
        const auto keys = Splat<L>(key);
        for (; i + 16 <= n; i += 16)
            bits |= uint64_t{~Equal16<L, Word>(p + i * sizeof(Word), keys) & 0xffffu} << i;
    }
#endif
    if (i < n) bits |= PixelBits<S>(p + i * Pixel<S>::kBytes, n - i, key) << i;
    return bits;
}

template <class L, Storage S>
void Fill(uint64_t* bits, const uint8_t* pixels, long pitch, uint32_t w, uint32_t h, uint32_t key) {
    const uint32_t bands = (w + 63) / 64;
    const typename Pixel<S>::Key k = Pixel<S>::KeyOf(key);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = pixels + static_cast<long>(y) * pitch;
        for (uint32_t band = 0; band < bands; ++band) {
            const uint32_t n = std::min<uint32_t>(64, w - 64 * band);
            bits[(band + 1) * static_cast<size_t>(h) + y] =
                RowBits<L, S>(row + 64 * band * Pixel<S>::kBytes, n, k);
        }
    }
}

// A sheet whose key equals no pixel: every pixel opaque, as SDL draws it.
void FillOpaque(uint64_t* bits, uint32_t w, uint32_t h) {
    for (uint32_t band = 0; band < (w + 63) / 64; ++band) {
        const uint32_t n = std::min<uint32_t>(64, w - 64 * band);
        std::fill_n(bits + (band + 1) * static_cast<size_t>(h), h, ~uint64_t{0} >> (64 - n));
    }
}

// ---- Comparing masks ----

// One band of the first mask in the overlap and the second mask's bits lined up with it: the
// second's bits of a first column c are those of its column c + (secondX - firstX), taken from
// two neighbouring bands at a shift that is the same for every row.
struct BandPair {
    const uint64_t* a;
    const uint64_t* b0;
    const uint64_t* b1;
    unsigned shift;        // 0 .. 63
    uint64_t columns;      // the bits of this band that lie inside the overlap
    uint32_t firstColumn;  // the overlap's column of bit 0
};

inline uint64_t Both(const BandPair& p, uint32_t y) {
    // (b1 << 1) << (63 - shift) is b1 << (64 - shift), and 0 for a shift of 0.
    return p.a[y] & (p.b0[y] >> p.shift | (p.b1[y] << 1) << (63 - p.shift)) & p.columns;
}

// Whether rows y .. y + n - 1 of the band hold a pixel opaque in both. Shifted or not is decided
// once per band: lined-up masks, the common case of frames at the same column in their bands,
// need no second word and no shifts.
template <class L, bool Shifted>
bool AnyInRowsOf(const BandPair& p, uint32_t y, uint32_t n) {
    uint32_t i = 0;
#if VEXLET_SIMD
    if constexpr (!std::is_same_v<L, Words>) {
        using T = typename L::T;
        const uint64_t* a = p.a + y;
        const uint64_t* b0 = p.b0 + y;
        const uint64_t* b1 = p.b1 + y;
        const auto down = L::Bits64(static_cast<int>(p.shift));
        const auto up = L::Bits64(static_cast<int>(64 - p.shift));
        auto secondBits = [&](uint32_t at) {
            if (!Shifted) return L::Load(b0 + at);
            return L::Or(L::Right64(L::Load(b0 + at), down), L::Left64(L::Load(b1 + at), up));
        };
        T v0 = L::Zero(), v1 = v0;
        for (; i + 4 <= n; i += 4) {
            v0 = L::Or(v0, L::And(L::Load(a + i), secondBits(i)));
            v1 = L::Or(v1, L::And(L::Load(a + i + 2), secondBits(i + 2)));
        }
        if (i + 2 <= n) {
            v0 = L::Or(v0, L::And(L::Load(a + i), secondBits(i)));
            i += 2;
        }
        if (!L::None(L::And(L::Or(v0, v1), L::Splat64(p.columns)))) return true;
    }
#endif
    uint64_t acc0 = 0, acc1 = 0;
    for (; i + 2 <= n; i += 2) {
        acc0 |= Both(p, y + i);
        acc1 |= Both(p, y + i + 1);
    }
    if (i < n) acc0 |= Both(p, y + i);
    return (acc0 | acc1) != 0;
}

template <class L>
bool AnyInRows(const BandPair& p, uint32_t y, uint32_t n) {
    return p.shift ? AnyInRowsOf<L, true>(p, y, n) : AnyInRowsOf<L, false>(p, y, n);
}

// The first mask's bands in the overlap, left to right. The second's bits of a first column c are
// those of its column c + (secondX - firstX): for every band the same shift, from two of the
// second's bands that move on one band at a time.
class BandWalk {
public:
    explicit BandWalk(const MaskOverlap& o)
        : m_k(o.firstX / 64),
          m_first(m_k),
          m_last((o.firstX + o.width - 1) / 64),
          m_firstX(o.firstX),
          m_firstHeight(o.first->Height()),
          m_secondHeight(o.second->Height()),
          m_lo(~uint64_t{0} << (o.firstX % 64)),
          m_hi(~uint64_t{0} >> (63 - (o.firstX + o.width - 1) % 64)) {
        const int64_t start = int64_t{64} * m_k + int64_t{o.secondX} - int64_t{o.firstX};  // >= -63
        const int64_t q = start >= 0 ? start / 64 : -1;  // -1 is the zero band before the first
        m_p.a = o.first->Band(m_k) + o.firstY;
        m_p.b0 = o.second->Band(static_cast<long>(q)) + o.secondY;
        m_p.shift = static_cast<unsigned>(start - 64 * q);
        Fill();
    }
    bool Done() const { return m_k > m_last; }
    const BandPair& Band() const { return m_p; }
    void Next() {
        ++m_k;
        m_p.a += m_firstHeight;
        m_p.b0 += m_secondHeight;
        Fill();
    }

private:
    void Fill() {
        m_p.b1 = m_p.b0 + m_secondHeight;
        m_p.columns =
            (m_k == m_first ? m_lo : ~uint64_t{0}) & (m_k == m_last ? m_hi : ~uint64_t{0});
        m_p.firstColumn = 64 * m_k - m_firstX;  // wraps for the first band; only added to bits
    }
    uint32_t m_k, m_first, m_last, m_firstX;
    size_t m_firstHeight, m_secondHeight;
    uint64_t m_lo, m_hi;
    BandPair m_p;
};

// Calls visit with each band of the overlap, left to right, until it returns true.
template <typename Visit>
bool ForEachBand(const MaskOverlap& o, Visit visit) {
    for (BandWalk w(o); !w.Done(); w.Next())
        if (visit(w.Band())) return true;
    return false;
}

// Rows are taken in blocks: small enough that a hit near the top ends the work early, large
// enough that the loop runs at the speed of the loads.
constexpr uint32_t kFirstBlock = 4;
constexpr uint32_t kBlock = 64;

// The index of v's lowest set bit (v not 0). In two 32-bit halves on 32-bit processors, which
// count a word's trailing zeros in an instruction or two but call a library function for 64 bits.
int LowestSetBitIndex(uint64_t v) {
    if constexpr (sizeof(void*) >= 8) return __builtin_ctzll(v);
    const auto low = static_cast<uint32_t>(v);
    return low ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<uint32_t>(v >> 32));
}

// The count of set bits in plain arithmetic, for processors without an instruction for it (where
// the compiler would call a library function).
inline uint64_t PlainPopCount(uint64_t v) {
    v = v - (v >> 1 & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + (v >> 2 & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return v * 0x0101010101010101ull >> 56;
}

// One loop for every way of counting.
#define VEXLET_COUNT_LOOP(popcount)                                               \
    uint64_t n = 0;                                                               \
    for (BandWalk w(o); !w.Done(); w.Next())                                      \
        for (uint32_t y = 0; y < o.height; ++y) n += popcount(Both(w.Band(), y)); \
    return n

uint64_t CountPlain(const MaskOverlap& o) { VEXLET_COUNT_LOOP(PlainPopCount); }

#if VEXLET_SIMD_POPCNT
__attribute__((target("popcnt"))) uint64_t CountPopcnt(const MaskOverlap& o) {
    VEXLET_COUNT_LOOP(__builtin_popcountll);
}
#elif VEXLET_SIMD_POPCOUNT_INLINE
uint64_t CountPopcnt(const MaskOverlap& o) { VEXLET_COUNT_LOOP(__builtin_popcountll); }
#endif

// The mask questions, for each set of kernels.
template <class L>
bool AnyInMasks(const MaskOverlap& o) {
    return ForEachBand(o, [&](const BandPair& p) {
        // The first row alone, then blocks: a hit at the top costs one word.
        if (Both(p, 0)) return true;
        for (uint32_t y = 1; y < o.height; y += kBlock)
            if (AnyInRows<L>(p, y, std::min(kBlock, o.height - y))) return true;
        return false;
    });
}

template <class L>
bool FirstInMasks(const MaskOverlap& o, Offset* where) {
    uint32_t y = 0;
    for (uint32_t n = kFirstBlock; y < o.height; y += n, n = kBlock) {
        n = std::min(n, o.height - y);
        // The block holds a hit in some band: its first row with one, leftmost band first.
        const bool inBlock =
            ForEachBand(o, [&](const BandPair& p) { return AnyInRows<L>(p, y, n); });
        if (!inBlock) continue;
        for (uint32_t row = y; row < y + n; ++row)
            if (ForEachBand(o, [&](const BandPair& p) {
                    const uint64_t w = Both(p, row);
                    if (w == 0) return false;
                    if (where)
                        *where = {p.firstColumn + static_cast<uint32_t>(LowestSetBitIndex(w)), row};
                    return true;
                }))
                return true;
    }
    return false;
}

template <class L>
uint64_t CountInMasks(const MaskOverlap& o) {
#if VEXLET_SIMD_POPCNT || VEXLET_SIMD_POPCOUNT_INLINE
    if constexpr (!std::is_same_v<L, Words>) {
#if VEXLET_SIMD_POPCNT
        if (vexlet_kernels::ThisProcessor().popcnt) return CountPopcnt(o);
#else
        return CountPopcnt(o);
#endif
    }
#endif
    return CountPlain(o);
}

template <class L>
constexpr MaskKernels SetOf() {
    return {
        L::kName,
        {Fill<L, Storage::k8>, Fill<L, Storage::k16>, Fill<L, Storage::k24>, Fill<L, Storage::k32>},
        AnyInMasks<L>,
        FirstInMasks<L>,
        CountInMasks<L>};
}

}  // namespace

const MaskKernels kMaskKernels[] = {
    SetOf<Words>(),
#if VEXLET_SIMD
    SetOf<vexlet_simd::Lanes>(),
#endif
};
const int kMaskKernelSets = sizeof kMaskKernels / sizeof kMaskKernels[0];
const MaskKernels& kChosenMasks = kMaskKernels[kMaskKernelSets - 1];

bool Mask::Build(int bitsPerPixel, const uint8_t* pixels, long pitch, uint32_t width,
                 uint32_t height, uint32_t key, const MaskKernels& k) {
    const vexlet_depth::Depth* depth = vexlet_depth::Find(bitsPerPixel);
    if (!pixels || width == 0 || height == 0 || !depth) return false;
    // Two zero bands beside the real ones, so that a shifted read never needs a bounds check.
    const size_t bands = (size_t{width} + 63) / 64 + 2;
    if (bands > SIZE_MAX / sizeof(uint64_t) / height) return false;
    std::unique_ptr<uint64_t[]> bits(new (std::nothrow) uint64_t[bands * height]());
    if (!bits) return false;
    if (depth->KeyFits(key))
        k.fill[depth->Index()](bits.get(), pixels, pitch, width, height, key);
    else
        FillOpaque(bits.get(), width, height);
    m_bits = std::move(bits);
    m_width = width;
    m_height = height;
    return true;
}

void Mask::Clear() {
    m_bits.reset();
    m_width = m_height = 0;
}

// A band at a time: the columns of the rectangle in it as one word of bits, and its rows.
bool AnyOpaque(const Mask& m, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    const uint32_t end = x + w;
    while (x < end) {
        const uint32_t from = x % 64, to = std::min<uint32_t>(64, from + (end - x));
        const uint64_t below = to == 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
        const uint64_t bits = below & (~uint64_t{0} << from);
        const uint64_t* words = m.Band(x / 64) + y;
        for (uint32_t row = 0; row < h; ++row)
            if (words[row] & bits) return true;
        x += to - from;
    }
    return false;
}

}  // namespace vexlet_overlap
