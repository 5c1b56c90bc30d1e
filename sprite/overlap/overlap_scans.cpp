// The raw-pixel scans: two frames' overlap read in their sheets' pixels, per depth and kernel set.
#include <cstring>

#include "base/byte_order.h"
#include "overlap/overlap.h"
#include "overlap/overlap_lanes.h"

namespace vexlet_overlap {

namespace {

using vexlet_depth::Storage;

// Each bulk compares the pixels of a row it takes whole, from x on, and leaves x at the first it
// did not compare; true at a hit. The row scan compares the rest pixel by pixel. The per-row
// kernels are always inlined: with two sets of kernels in one unit the compiler no longer inlines
// them on its own, and a call per row costs more than a row of vectors.

// Eight bytes at a time in a 64-bit word, each pixel of the word compared with the key repeated
// across it. A lane of v = word ^ keys is nonzero exactly when its top bit comes out set in
// ((v & low) + low) | v, where low holds all but each lane's top bit: the sum carries into the top
// bit for any nonzero low part and never out of the lane.
template <typename Word>
struct WordLanes {
    static constexpr uint64_t kOnes = ~uint64_t{0} / static_cast<Word>(~Word{0});  // 1 per lane
    static constexpr uint64_t kTop = kOnes << (8 * sizeof(Word) - 1);
    static constexpr uint64_t kLow = ~kTop;
    static uint64_t Repeat(Word key) { return kOnes * key; }
    // The top bit of each lane is set where the lane is not zero; the other bits are noise.
    static uint64_t Flags(uint64_t v) { return ((v & kLow) + kLow) | v; }
    static uint64_t Load(const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
};

template <typename Word>
class WordBulk {
public:
    WordBulk(Word firstKey, Word secondKey)
        : m_firstWord(W::Repeat(firstKey)), m_secondWord(W::Repeat(secondKey)) {}

    VEXLET_ALWAYS_INLINE bool Hit(const uint8_t* a, const uint8_t* b, uint32_t width,
                                  uint32_t& x) const {
        constexpr uint32_t kPerWord = 8 / sizeof(Word);
        // Eight words at a time: one test for 64 bytes of each row.
        for (; x + 8 * kPerWord <= width; x += 8 * kPerWord) {
            const uint8_t* ap = a + x * sizeof(Word);
            const uint8_t* bp = b + x * sizeof(Word);
            const uint64_t lo = Both(ap, bp) | Both(ap + 8, bp + 8) | Both(ap + 16, bp + 16) |
                                Both(ap + 24, bp + 24);
            const uint64_t hi = Both(ap + 32, bp + 32) | Both(ap + 40, bp + 40) |
                                Both(ap + 48, bp + 48) | Both(ap + 56, bp + 56);
            // Laid out for going on, a hit being once a scan: fewer instructions on MIPS and ARM.
            // (Not the vectors': on x86-64 that layout cost a quarter of the scan's time.)
            if (VEXLET_UNLIKELY((lo | hi) & W::kTop)) return true;
        }
        for (; x + kPerWord <= width; x += kPerWord)
            if (VEXLET_UNLIKELY(Both(a + x * sizeof(Word), b + x * sizeof(Word)) & W::kTop))
                return true;
        return false;
    }

private:
    using W = WordLanes<Word>;
    // The top bit of each lane is set where both sides differ from their keys; the other bits are
    // left for the test at the end, which keeps only the top ones.
    uint64_t Both(const uint8_t* ap, const uint8_t* bp) const {
        return W::Flags(W::Load(ap) ^ m_firstWord) & W::Flags(W::Load(bp) ^ m_secondWord);
    }
    uint64_t m_firstWord, m_secondWord;
};

#if VEXLET_SIMD
template <class V, typename Word>
class VectorBulk {
public:
    VectorBulk(Word firstKey, Word secondKey)
        : m_firstKeys(Splat<V>(firstKey)), m_secondKeys(Splat<V>(secondKey)) {}

    VEXLET_ALWAYS_INLINE bool Hit(const uint8_t* a, const uint8_t* b, uint32_t width,
                                  uint32_t& x) const {
        constexpr uint32_t kLanes = 16 / sizeof(Word);
        // Four vectors at a time: one test for 64 bytes of each row.
        for (; x + 4 * kLanes <= width; x += 4 * kLanes) {
            const uint8_t* ap = a + x * sizeof(Word);
            const uint8_t* bp = b + x * sizeof(Word);
            const T lo = V::And(EitherKeyed(ap, bp), EitherKeyed(ap + 16, bp + 16));
            const T hi = V::And(EitherKeyed(ap + 32, bp + 32), EitherKeyed(ap + 48, bp + 48));
            if (!V::All(V::And(lo, hi))) return true;
        }
        for (; x + kLanes <= width; x += kLanes)
            if (!V::All(EitherKeyed(a + x * sizeof(Word), b + x * sizeof(Word)))) return true;
        return false;
    }

private:
    using T = typename V::T;
    // All ones in the lanes where either side holds its key: no hit there.
    T EitherKeyed(const uint8_t* ap, const uint8_t* bp) const {
        return V::Or(Eq<V, Word>(V::Load(ap), m_firstKeys), Eq<V, Word>(V::Load(bp), m_secondKeys));
    }
    T m_firstKeys, m_secondKeys;
};
#endif

// 24-bit rows: the portable kernels take them pixel by pixel.
struct NoBulk24 {
    NoBulk24(uint32_t, uint32_t) {}
    bool Hit(const uint8_t*, const uint8_t*, uint32_t, uint32_t&) const { return false; }
};

#if VEXLET_SIMD
// Sixteen pixels fill three vectors exactly. Each byte is compared with the key's byte at its
// place; in the 48-bit masks of equal bytes, a pixel is transparent where the bit of its first
// byte and the next two are all set.
template <class V>
class VectorBulk24 {
public:
    VectorBulk24(uint32_t firstKey, uint32_t secondKey) {
        Pattern(firstKey, m_firstPattern);
        Pattern(secondKey, m_secondPattern);
    }

    VEXLET_ALWAYS_INLINE bool Hit(const uint8_t* a, const uint8_t* b, uint32_t width,
                                  uint32_t& x) const {
        constexpr uint64_t kPixelStarts = 0x249249249249ull;
        for (; x + 16 <= width; x += 16) {
            const uint64_t ta = Transparent(a + 3 * x, m_firstPattern);
            const uint64_t tb = Transparent(b + 3 * x, m_secondPattern);
            if (~(ta | tb) & kPixelStarts) return true;
        }
        return false;
    }

private:
    using T = typename V::T;
    static void Pattern(uint32_t key, T out[3]) {
        uint8_t bytes[48];
        for (int i = 0; i < 48; i += 3) vexlet_bytes::Write24(bytes + i, key);
        for (int i = 0; i < 3; ++i) out[i] = V::Load(bytes + 16 * i);
    }

    // Bits set at the first byte of each of the 16 pixels whose bytes equal the key's.
    static uint64_t Transparent(const uint8_t* p, const T pattern[3]) {
        auto same = [&](int i) {
            return uint64_t{V::MoveMask(V::Eq8(V::Load(p + 16 * i), pattern[i]))};
        };
        const uint64_t eq = same(0) | same(1) << 16 | same(2) << 32;
        return eq & eq >> 1 & eq >> 2;
    }

    T m_firstPattern[3], m_secondPattern[3];
};
#endif

// The bulk of each set at each storage.
template <class L, Storage S>
struct BulkOf {
#if VEXLET_SIMD
    using Type = std::conditional_t<S == Storage::k24, VectorBulk24<L>,
                                    VectorBulk<L, typename vexlet_depth::Layout<S>::Word>>;
#endif
};
template <Storage S>
struct BulkOf<Words, S> {
    using Type = std::conditional_t<S == Storage::k24, NoBulk24,
                                    WordBulk<typename vexlet_depth::Layout<S>::Word>>;
};

// Rows of one storage: the bulk of each row, then the rest pixel by pixel, so that nothing past
// the overlap's last pixel is read.
template <class L, Storage S>
class RowScan {
public:
    using Depth = Pixel<S>;
    explicit RowScan(const PixelOverlap& o)
        : m_bulk(Depth::KeyOf(o.firstKey), Depth::KeyOf(o.secondKey)),
          m_width(o.width),
          m_firstKey(Depth::KeyOf(o.firstKey)),
          m_secondKey(Depth::KeyOf(o.secondKey)) {}

    VEXLET_ALWAYS_INLINE bool Hit(const uint8_t* a, const uint8_t* b) const {
        uint32_t x = 0;
        if (m_bulk.Hit(a, b, m_width, x)) return true;
        for (; x < m_width; ++x)
            if (Depth::Opaque(a + x * Depth::kBytes, m_firstKey) &&
                Depth::Opaque(b + x * Depth::kBytes, m_secondKey))
                return true;
        return false;
    }

    typename Depth::Key FirstKey() const { return m_firstKey; }
    typename Depth::Key SecondKey() const { return m_secondKey; }

private:
    typename BulkOf<L, S>::Type m_bulk;
    uint32_t m_width;
    typename Depth::Key m_firstKey, m_secondKey;
};

// The overlap with keys some pixel can equal, for a storage whose keys do not both fit. A side
// whose key equals no pixel is opaque throughout, as SDL draws it, so the pixels opaque in both are
// the other side's opaque ones: that side stands for both. False when neither key fits: every pixel
// of the overlap is opaque in both.
bool Fitted(uint32_t keyBits, const PixelOverlap& o, PixelOverlap* fitted) {
    *fitted = o;
    const bool firstFits = (o.firstKey & ~keyBits) == 0, secondFits = (o.secondKey & ~keyBits) == 0;
    if (!firstFits) {
        fitted->first = o.second;
        fitted->firstPitch = o.secondPitch;
        fitted->firstKey = o.secondKey;
    }
    if (!secondFits) {
        fitted->second = o.first;
        fitted->secondPitch = o.firstPitch;
        fitted->secondKey = o.firstKey;
    }
    return firstFits || secondFits;
}

// Whether a key of the overlap has bits the storage's pixels cannot hold (never at 32 bits).
template <Storage S>
bool KeyOutside(const PixelOverlap& o) {
    return ((o.firstKey | o.secondKey) & ~vexlet_depth::Layout<S>::kKeyBits) != 0;
}

// The questions for an overlap whose keys do not both fit: asked again of the fitted overlap, or
// answered for an overlap opaque throughout. Out of line, so that the scans keep no room for it.
template <class L, Storage S>
bool ScanAny(const PixelOverlap& o);
template <class L, Storage S>
bool ScanFirst(const PixelOverlap& o, Offset* where);
template <class L, Storage S>
uint64_t ScanCount(const PixelOverlap& o);

template <class L, Storage S>
VEXLET_COLD bool AnyFitted(const PixelOverlap& o) {
    PixelOverlap f;
    return Fitted(Pixel<S>::kKeyBits, o, &f) ? ScanAny<L, S>(f) : o.width && o.height;
}

template <class L, Storage S>
VEXLET_COLD bool FirstFitted(const PixelOverlap& o, Offset* where) {
    PixelOverlap f;
    if (Fitted(Pixel<S>::kKeyBits, o, &f)) return ScanFirst<L, S>(f, where);
    if (!o.width || !o.height) return false;
    if (where) *where = {0, 0};
    return true;
}

template <class L, Storage S>
VEXLET_COLD uint64_t CountFitted(const PixelOverlap& o) {
    PixelOverlap f;
    return Fitted(Pixel<S>::kKeyBits, o, &f) ? ScanCount<L, S>(f) : uint64_t{o.width} * o.height;
}

// The three questions, each with one row loop; rows with no hit at all are passed over by the
// row scan, so only rows that hold a hit are looked at pixel by pixel.
template <class L, Storage S>
bool ScanAny(const PixelOverlap& o) {
    if (VEXLET_UNLIKELY(KeyOutside<S>(o))) return AnyFitted<L, S>(o);
    const RowScan<L, S> rows(o);
    const uint8_t* a = o.first;
    const uint8_t* b = o.second;
    for (uint32_t y = 0; y < o.height; ++y, a += o.firstPitch, b += o.secondPitch)
        if (rows.Hit(a, b)) return true;
    return false;
}

template <class L, Storage S>
bool ScanFirst(const PixelOverlap& o, Offset* where) {
    using Depth = Pixel<S>;
    if (VEXLET_UNLIKELY(KeyOutside<S>(o))) return FirstFitted<L, S>(o, where);
    const RowScan<L, S> rows(o);
    const uint8_t* a = o.first;
    const uint8_t* b = o.second;
    for (uint32_t y = 0; y < o.height; ++y, a += o.firstPitch, b += o.secondPitch) {
        if (!rows.Hit(a, b)) continue;
        for (uint32_t x = 0; x < o.width; ++x)
            if (Depth::Opaque(a + x * Depth::kBytes, rows.FirstKey()) &&
                Depth::Opaque(b + x * Depth::kBytes, rows.SecondKey())) {
                if (where) *where = {x, y};
                return true;
            }
    }
    return false;
}

template <class L, Storage S>
uint64_t ScanCount(const PixelOverlap& o) {
    using Depth = Pixel<S>;
    if (VEXLET_UNLIKELY(KeyOutside<S>(o))) return CountFitted<L, S>(o);
    const RowScan<L, S> rows(o);
    uint64_t n = 0;
    const uint8_t* a = o.first;
    const uint8_t* b = o.second;
    for (uint32_t y = 0; y < o.height; ++y, a += o.firstPitch, b += o.secondPitch) {
        if (!rows.Hit(a, b)) continue;
        for (uint32_t x = 0; x < o.width; ++x)
            n += Depth::Opaque(a + x * Depth::kBytes, rows.FirstKey()) &&
                 Depth::Opaque(b + x * Depth::kBytes, rows.SecondKey());
    }
    return n;
}

template <class L, Storage S>
constexpr PixelScans::Questions QuestionsOf() {
    return {ScanAny<L, S>, ScanFirst<L, S>, ScanCount<L, S>};
}

template <class L>
constexpr PixelScans SetOf() {
    return {L::kName,
            {QuestionsOf<L, Storage::k8>(), QuestionsOf<L, Storage::k16>(),
             QuestionsOf<L, Storage::k24>(), QuestionsOf<L, Storage::k32>()}};
}

}  // namespace

const PixelScans kPixelScans[] = {
    SetOf<Words>(),
#if VEXLET_SIMD
    SetOf<vexlet_simd::Lanes>(),
#endif
};
const int kPixelScanSets = sizeof kPixelScans / sizeof kPixelScans[0];
const PixelScans& kChosenScans = kPixelScans[kPixelScanSets - 1];

}  // namespace vexlet_overlap
