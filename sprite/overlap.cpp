#include "overlap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "byte_order.h"
#include "depth.h"
#include "simd.h"

namespace vexlet_overlap {

namespace {

using vexlet_bytes::Read24;

// How each depth reads a pixel and decides that it is opaque.
template <typename Word>
struct Plain {
    using Key = Word;
    static constexpr uint32_t kBytes = sizeof(Word);
    static Key KeyOf(uint32_t key) { return static_cast<Word>(key); }
    static bool Opaque(const uint8_t* p, Key key) {
        Word v;
        std::memcpy(&v, p, sizeof v);
        return v != key;
    }
};

struct Packed24 {
    using Key = uint32_t;
    static constexpr uint32_t kBytes = 3;
    static Key KeyOf(uint32_t key) { return key; }  // beyond 24 bits it equals no pixel
    static bool Opaque(const uint8_t* p, Key key) { return Read24(p) != key; }
};

// The kernels come in two sets, each a type the scans, the mask building and the mask comparisons
// are written for: Words, the portable 64-bit words, and the vector lanes of simd.h.
struct Words {};

// ---- Scans of raw pixels ----

// Each bulk compares the pixels of a row it takes whole, from x on, and leaves x at the first it
// did not compare; true at a hit. The row scan compares the rest pixel by pixel.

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
    WordBulk(Word leftKey, Word rightKey)
        : m_leftWord(W::Repeat(leftKey)), m_rightWord(W::Repeat(rightKey)) {}

    VEXLET_ROW_INLINE bool Hit(const uint8_t* l, const uint8_t* r, uint32_t width,
                               uint32_t& x) const {
        constexpr uint32_t kPerWord = 8 / sizeof(Word);
        // Eight words at a time: one test for 64 bytes of each row.
        for (; x + 8 * kPerWord <= width; x += 8 * kPerWord) {
            const uint8_t* lp = l + x * sizeof(Word);
            const uint8_t* rp = r + x * sizeof(Word);
            const uint64_t a = Both(lp, rp) | Both(lp + 8, rp + 8) | Both(lp + 16, rp + 16) |
                               Both(lp + 24, rp + 24);
            const uint64_t b = Both(lp + 32, rp + 32) | Both(lp + 40, rp + 40) |
                               Both(lp + 48, rp + 48) | Both(lp + 56, rp + 56);
            if (VEXLET_UNLIKELY((a | b) & W::kTop)) return true;
        }
        for (; x + kPerWord <= width; x += kPerWord)
            if (VEXLET_UNLIKELY(Both(l + x * sizeof(Word), r + x * sizeof(Word)) & W::kTop))
                return true;
        return false;
    }

private:
    using W = WordLanes<Word>;
    // The top bit of each lane is set where both sides differ from their keys; the other bits are
    // left for the test at the end, which keeps only the top ones.
    uint64_t Both(const uint8_t* lp, const uint8_t* rp) const {
        return W::Flags(W::Load(lp) ^ m_leftWord) & W::Flags(W::Load(rp) ^ m_rightWord);
    }
    uint64_t m_leftWord, m_rightWord;
};

#if VEXLET_SIMD
// Lanes of a pixel's width.
template <class V, typename Word>
typename V::T Splat(Word key) {
    if constexpr (sizeof(Word) == 1) return V::Splat8(key);
    if constexpr (sizeof(Word) == 2) return V::Splat16(key);
    if constexpr (sizeof(Word) == 4) return V::Splat32(key);
}

template <class V, typename Word>
typename V::T Eq(typename V::T a, typename V::T b) {
    if constexpr (sizeof(Word) == 1) return V::Eq8(a, b);
    if constexpr (sizeof(Word) == 2) return V::Eq16(a, b);
    if constexpr (sizeof(Word) == 4) return V::Eq32(a, b);
}

template <class V, typename Word>
class VectorBulk {
public:
    VectorBulk(Word leftKey, Word rightKey)
        : m_leftKeys(Splat<V>(leftKey)), m_rightKeys(Splat<V>(rightKey)) {}

    VEXLET_ROW_INLINE bool Hit(const uint8_t* l, const uint8_t* r, uint32_t width,
                               uint32_t& x) const {
        constexpr uint32_t kLanes = 16 / sizeof(Word);
        // Four vectors at a time: one test for 64 bytes of each row.
        for (; x + 4 * kLanes <= width; x += 4 * kLanes) {
            const uint8_t* lp = l + x * sizeof(Word);
            const uint8_t* rp = r + x * sizeof(Word);
            const T a = V::And(EitherKeyed(lp, rp), EitherKeyed(lp + 16, rp + 16));
            const T b = V::And(EitherKeyed(lp + 32, rp + 32), EitherKeyed(lp + 48, rp + 48));
            if (!V::All(V::And(a, b))) return true;
        }
        for (; x + kLanes <= width; x += kLanes)
            if (!V::All(EitherKeyed(l + x * sizeof(Word), r + x * sizeof(Word)))) return true;
        return false;
    }

private:
    using T = typename V::T;
    // All ones in the lanes where either side holds its key: no hit there.
    T EitherKeyed(const uint8_t* lp, const uint8_t* rp) const {
        return V::Or(Eq<V, Word>(V::Load(lp), m_leftKeys), Eq<V, Word>(V::Load(rp), m_rightKeys));
    }
    T m_leftKeys, m_rightKeys;
};
#endif

// Rows of 8-, 16- and 32-bit pixels: the bulk of each row, then the rest pixel by pixel, so that
// nothing past the overlap's last pixel is read.
template <typename Word, class Bulk>
class RowScan {
public:
    using Depth = Plain<Word>;
    RowScan(uint32_t width, uint32_t leftKey, uint32_t rightKey)
        : m_bulk(Depth::KeyOf(leftKey), Depth::KeyOf(rightKey)),
          m_width(width),
          m_leftKey(Depth::KeyOf(leftKey)),
          m_rightKey(Depth::KeyOf(rightKey)) {}

    VEXLET_ROW_INLINE bool Hit(const uint8_t* l, const uint8_t* r) const {
        uint32_t x = 0;
        if (m_bulk.Hit(l, r, m_width, x)) return true;
        for (; x < m_width; ++x)
            if (Depth::Opaque(l + x * sizeof(Word), m_leftKey) &&
                Depth::Opaque(r + x * sizeof(Word), m_rightKey))
                return true;
        return false;
    }

    typename Depth::Key LeftKey() const { return m_leftKey; }
    typename Depth::Key RightKey() const { return m_rightKey; }

private:
    Bulk m_bulk;
    uint32_t m_width;
    Word m_leftKey, m_rightKey;
};

// Rows of 24-bit pixels, compared with the whole 32-bit key: a key that does not fit in 24 bits
// equals no pixel. The portable kernels take them pixel by pixel.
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
    VectorBulk24(uint32_t leftKey, uint32_t rightKey)
        // Decided here, once: a key beyond 24 bits masks every match away.
        : m_leftMatches(leftKey > 0xffffff ? 0 : ~uint64_t{0}),
          m_rightMatches(rightKey > 0xffffff ? 0 : ~uint64_t{0}) {
        Pattern(leftKey, m_leftPattern);
        Pattern(rightKey, m_rightPattern);
    }

    VEXLET_ROW_INLINE bool Hit(const uint8_t* l, const uint8_t* r, uint32_t width,
                               uint32_t& x) const {
        constexpr uint64_t kPixelStarts = 0x249249249249ull;
        for (; x + 16 <= width; x += 16) {
            const uint64_t tl = Transparent(l + 3 * x, m_leftPattern) & m_leftMatches;
            const uint64_t tr = Transparent(r + 3 * x, m_rightPattern) & m_rightMatches;
            if (~(tl | tr) & kPixelStarts) return true;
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

    T m_leftPattern[3], m_rightPattern[3];
    uint64_t m_leftMatches, m_rightMatches;
};
#endif

template <class Bulk>
class RowScan24 {
public:
    using Depth = Packed24;
    RowScan24(uint32_t width, uint32_t leftKey, uint32_t rightKey)
        : m_bulk(leftKey, rightKey), m_width(width), m_leftKey(leftKey), m_rightKey(rightKey) {}

    VEXLET_ROW_INLINE bool Hit(const uint8_t* l, const uint8_t* r) const {
        uint32_t x = 0;
        if (m_bulk.Hit(l, r, m_width, x)) return true;
        for (; x < m_width; ++x)
            if (Read24(l + 3 * x) != m_leftKey && Read24(r + 3 * x) != m_rightKey) return true;
        return false;
    }

    uint32_t LeftKey() const { return m_leftKey; }
    uint32_t RightKey() const { return m_rightKey; }

private:
    Bulk m_bulk;
    uint32_t m_width;
    uint32_t m_leftKey, m_rightKey;
};

// The row scans of each set.
template <class L>
struct Scans;
#if VEXLET_SIMD
template <class L>
struct Scans {
    template <typename Word>
    using Rows = RowScan<Word, VectorBulk<L, Word>>;
    using Rows24 = RowScan24<VectorBulk24<L>>;
};
#endif
template <>
struct Scans<Words> {
    template <typename Word>
    using Rows = RowScan<Word, WordBulk<Word>>;
    using Rows24 = RowScan24<NoBulk24>;
};

// The three questions, each with one row loop; rows with no hit at all are passed over by the
// row scan, so only rows that hold a hit are looked at pixel by pixel.
template <typename Rows>
bool ScanAny(const PixelOverlap& o, const Rows& rows) {
    const uint8_t* l = o.left;
    const uint8_t* r = o.right;
    for (uint32_t y = 0; y < o.height; ++y, l += o.leftPitch, r += o.rightPitch)
        if (rows.Hit(l, r)) return true;
    return false;
}

template <typename Rows>
bool ScanFirst(const PixelOverlap& o, const Rows& rows, Offset* where) {
    using Depth = typename Rows::Depth;
    const uint8_t* l = o.left;
    const uint8_t* r = o.right;
    for (uint32_t y = 0; y < o.height; ++y, l += o.leftPitch, r += o.rightPitch) {
        if (!rows.Hit(l, r)) continue;
        for (uint32_t x = 0; x < o.width; ++x)
            if (Depth::Opaque(l + x * Depth::kBytes, rows.LeftKey()) &&
                Depth::Opaque(r + x * Depth::kBytes, rows.RightKey())) {
                if (where) *where = {x, y};
                return true;
            }
    }
    return false;
}

template <typename Rows>
uint64_t ScanCount(const PixelOverlap& o, const Rows& rows) {
    using Depth = typename Rows::Depth;
    uint64_t n = 0;
    const uint8_t* l = o.left;
    const uint8_t* r = o.right;
    for (uint32_t y = 0; y < o.height; ++y, l += o.leftPitch, r += o.rightPitch) {
        if (!rows.Hit(l, r)) continue;
        for (uint32_t x = 0; x < o.width; ++x)
            n += Depth::Opaque(l + x * Depth::kBytes, rows.LeftKey()) &&
                 Depth::Opaque(r + x * Depth::kBytes, rows.RightKey());
    }
    return n;
}

// Calls ask with the row scan of the set and the depth, decided here once.
template <class L, typename Result, typename Ask>
Result WithRowsOf(int bitsPerPixel, const PixelOverlap& o, Ask ask) {
    using S = Scans<L>;
    const vexlet_depth::Depth* depth = vexlet_depth::Find(bitsPerPixel);
    if (!depth) return Result();
    return vexlet_depth::WithLayout(depth->storage, [&](auto pixel) -> Result {
        using Word = typename decltype(pixel)::Word;
        if constexpr (decltype(pixel)::kBytes == 3)
            return ask(typename S::Rows24(o.width, o.leftKey, o.rightKey));
        else
            return ask(typename S::template Rows<Word>(o.width, o.leftKey, o.rightKey));
    });
}

// ---- Building masks ----

// Bits 0 .. n-1 (n at most 64): the opacity of n pixels from p.
template <typename Depth>
uint64_t PixelBits(const uint8_t* p, uint32_t n, typename Depth::Key key) {
    uint64_t bits = 0;
    for (uint32_t i = 0; i < n; ++i)
        bits |= uint64_t{Depth::Opaque(p + i * Depth::kBytes, key)} << i;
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
// the rest pixel by pixel.
template <class L, typename Word>
uint64_t RowBits(const uint8_t* p, uint32_t n, Word key) {
    uint64_t bits = 0;
    uint32_t i = 0;
#if VEXLET_SIMD
    if constexpr (!std::is_same_v<L, Words>) {
        const auto keys = Splat<L>(key);
        for (; i + 16 <= n; i += 16)
            bits |= uint64_t{~Equal16<L, Word>(p + i * sizeof(Word), keys) & 0xffffu} << i;
    }
#endif
    if (i < n) bits |= PixelBits<Plain<Word>>(p + i * sizeof(Word), n - i, key) << i;
    return bits;
}

template <typename Depth, typename Bits>
void Fill(uint64_t* bits, const uint8_t* pixels, long pitch, uint32_t w, uint32_t h, uint32_t key,
          Bits rowBits) {
    const uint32_t strips = (w + 63) / 64;
    const typename Depth::Key k = Depth::KeyOf(key);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = pixels + static_cast<long>(y) * pitch;
        for (uint32_t s = 0; s < strips; ++s) {
            const uint32_t n = std::min<uint32_t>(64, w - 64 * s);
            bits[(s + 1) * static_cast<size_t>(h) + y] =
                rowBits(row + 64 * s * Depth::kBytes, n, k);
        }
    }
}

// ---- Comparing masks ----

// One left strip of the overlap and the right mask's bits lined up with it: the right bits of a
// left column c are those of the right column c + (rightX - leftX), taken from two neighbouring
// strips at a shift that is the same for every row.
struct StripPair {
    const uint64_t* l;
    const uint64_t* r0;
    const uint64_t* r1;
    unsigned shift;        // 0 .. 63
    uint64_t columns;      // the bits of this strip that lie inside the overlap
    uint32_t firstColumn;  // the overlap's column of bit 0
};

inline uint64_t Both(const StripPair& p, uint32_t y) {
    // (r1 << 1) << (63 - shift) is r1 << (64 - shift), and 0 for a shift of 0.
    return p.l[y] & (p.r0[y] >> p.shift | (p.r1[y] << 1) << (63 - p.shift)) & p.columns;
}

// Whether rows y .. y + n - 1 of the strip hold a pixel opaque in both. Shifted or not is decided
// once per strip: lined-up masks, the common case of frames at the same column in their strips,
// need no second word and no shifts.
template <class L, bool Shifted>
bool AnyInRowsOf(const StripPair& p, uint32_t y, uint32_t n) {
    uint32_t i = 0;
#if VEXLET_SIMD
    if constexpr (!std::is_same_v<L, Words>) {
        using T = typename L::T;
        const uint64_t* l = p.l + y;
        const uint64_t* r0 = p.r0 + y;
        const uint64_t* r1 = p.r1 + y;
        const auto right = L::Bits64(static_cast<int>(p.shift));
        const auto left = L::Bits64(static_cast<int>(64 - p.shift));
        auto rightBits = [&](uint32_t at) {
            if (!Shifted) return L::Load(r0 + at);
            return L::Or(L::Right64(L::Load(r0 + at), right), L::Left64(L::Load(r1 + at), left));
        };
        T v0 = L::Zero(), v1 = v0;
        for (; i + 4 <= n; i += 4) {
            v0 = L::Or(v0, L::And(L::Load(l + i), rightBits(i)));
            v1 = L::Or(v1, L::And(L::Load(l + i + 2), rightBits(i + 2)));
        }
        if (i + 2 <= n) {
            v0 = L::Or(v0, L::And(L::Load(l + i), rightBits(i)));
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
bool AnyInRows(const StripPair& p, uint32_t y, uint32_t n) {
    return p.shift ? AnyInRowsOf<L, true>(p, y, n) : AnyInRowsOf<L, false>(p, y, n);
}

// The left strips of the overlap, left to right. The right bits of a left column c are those of
// right column c + (rightX - leftX): for every strip the same shift, from two right strips that
// move on one strip at a time.
class StripWalk {
public:
    explicit StripWalk(const MaskOverlap& o)
        : m_k(o.leftX / 64),
          m_first(m_k),
          m_last((o.leftX + o.width - 1) / 64),
          m_leftX(o.leftX),
          m_leftHeight(o.left->Height()),
          m_rightHeight(o.right->Height()),
          m_lo(~uint64_t{0} << (o.leftX % 64)),
          m_hi(~uint64_t{0} >> (63 - (o.leftX + o.width - 1) % 64)) {
        const int64_t start = int64_t{64} * m_k + int64_t{o.rightX} - int64_t{o.leftX};  // >= -63
        const int64_t q = start >= 0 ? start / 64 : -1;  // -1 is the zero strip before the first
        m_p.l = o.left->Strip(m_k) + o.leftY;
        m_p.r0 = o.right->Strip(static_cast<long>(q)) + o.rightY;
        m_p.shift = static_cast<unsigned>(start - 64 * q);
        Fill();
    }
    bool Done() const { return m_k > m_last; }
    const StripPair& Strip() const { return m_p; }
    void Next() {
        ++m_k;
        m_p.l += m_leftHeight;
        m_p.r0 += m_rightHeight;
        Fill();
    }

private:
    void Fill() {
        m_p.r1 = m_p.r0 + m_rightHeight;
        m_p.columns =
            (m_k == m_first ? m_lo : ~uint64_t{0}) & (m_k == m_last ? m_hi : ~uint64_t{0});
        m_p.firstColumn = 64 * m_k - m_leftX;  // wraps for the first strip; only added to bits
    }
    uint32_t m_k, m_first, m_last, m_leftX;
    size_t m_leftHeight, m_rightHeight;
    uint64_t m_lo, m_hi;
    StripPair m_p;
};

// Calls visit with each strip of the overlap, left to right, until it returns true.
template <typename Visit>
bool ForEachStrip(const MaskOverlap& o, Visit visit) {
    for (StripWalk w(o); !w.Done(); w.Next())
        if (visit(w.Strip())) return true;
    return false;
}

// Rows are taken in blocks: small enough that a hit near the top ends the work early, large
// enough that the loop runs at the speed of the loads.
constexpr uint32_t kFirstBlock = 4;
constexpr uint32_t kBlock = 64;

// In two 32-bit halves on 32-bit processors, which count a word's trailing zeros in an instruction
// or two but call a library function for 64 bits.
int LowestBit(uint64_t v) {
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
#define VEXLET_COUNT_LOOP(popcount)                                                \
    uint64_t n = 0;                                                                \
    for (StripWalk w(o); !w.Done(); w.Next())                                      \
        for (uint32_t y = 0; y < o.height; ++y) n += popcount(Both(w.Strip(), y)); \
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
    return ForEachStrip(o, [&](const StripPair& p) {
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
        // The block holds a hit in some strip: its first row with one, leftmost strip first.
        const bool inBlock =
            ForEachStrip(o, [&](const StripPair& p) { return AnyInRows<L>(p, y, n); });
        if (!inBlock) continue;
        for (uint32_t row = y; row < y + n; ++row)
            if (ForEachStrip(o, [&](const StripPair& p) {
                    const uint64_t w = Both(p, row);
                    if (w == 0) return false;
                    if (where) *where = {p.firstColumn + static_cast<uint32_t>(LowestBit(w)), row};
                    return true;
                }))
                return true;
    }
    return false;
}

template <class L>
void BuildBits(uint64_t* b, int bitsPerPixel, const uint8_t* pixels, long pitch, uint32_t width,
               uint32_t height, uint32_t key) {
    vexlet_depth::WithLayout(vexlet_depth::Find(bitsPerPixel)->storage, [&](auto pixel) {
        using Word = typename decltype(pixel)::Word;
        if constexpr (decltype(pixel)::kBytes == 3)
            Fill<Packed24>(b, pixels, pitch, width, height, key, PixelBits<Packed24>);
        else
            Fill<Plain<Word>>(b, pixels, pitch, width, height, key, RowBits<L, Word>);
    });
}

// Calls ask with the lanes of the set k: the portable words, or the vectors where the build has
// them (every wider set runs as 16 bytes).
template <typename Ask>
auto WithLanes(Kernels k, Ask ask) {
#if VEXLET_SIMD
    if (k != Kernels::kPortable) return ask(vexlet_simd::Lanes{});
#endif
    (void)k;
    return ask(Words{});
}

// The widest set of the scans, known when the unit is built: they have no AVX2 kernels.
#if VEXLET_SIMD
constexpr Kernels kWidest = Kernels::kVectors;
using WidestLanes = vexlet_simd::Lanes;
#else
constexpr Kernels kWidest = Kernels::kPortable;
using WidestLanes = Words;
#endif

// The questions, for each set of kernels.
template <class L>
bool AnyInPixels(int bitsPerPixel, const PixelOverlap& o) {
    return WithRowsOf<L, bool>(bitsPerPixel, o, [&](const auto& rows) { return ScanAny(o, rows); });
}

template <class L>
bool FirstInPixels(int bitsPerPixel, const PixelOverlap& o, Offset* where) {
    return WithRowsOf<L, bool>(bitsPerPixel, o,
                               [&](const auto& rows) { return ScanFirst(o, rows, where); });
}

template <class L>
uint64_t CountInPixels(int bitsPerPixel, const PixelOverlap& o) {
    return WithRowsOf<L, uint64_t>(bitsPerPixel, o,
                                   [&](const auto& rows) { return ScanCount(o, rows); });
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

}  // namespace

const char* KernelName() { return vexlet_kernels::Name(kWidest); }

uint32_t BytesPerPixel(int bitsPerPixel) { return vexlet_depth::BytesPerPixel(bitsPerPixel); }

bool AnyOpaqueInBoth(Kernels k, int bitsPerPixel, const PixelOverlap& o) {
    return WithLanes(k, [&](auto l) { return AnyInPixels<decltype(l)>(bitsPerPixel, o); });
}

bool FirstOpaqueInBoth(Kernels k, int bitsPerPixel, const PixelOverlap& o, Offset* where) {
    return WithLanes(k, [&](auto l) { return FirstInPixels<decltype(l)>(bitsPerPixel, o, where); });
}

uint64_t CountOpaqueInBoth(Kernels k, int bitsPerPixel, const PixelOverlap& o) {
    return WithLanes(k, [&](auto l) { return CountInPixels<decltype(l)>(bitsPerPixel, o); });
}

bool Mask::Build(Kernels k, int bitsPerPixel, const uint8_t* pixels, long pitch, uint32_t width,
                 uint32_t height, uint32_t key) {
    if (!pixels || width == 0 || height == 0 || BytesPerPixel(bitsPerPixel) == 0) return false;
    // Two zero strips beside the real ones, so that a shifted read never needs a bounds check.
    const size_t strips = (size_t{width} + 63) / 64 + 2;
    if (strips > SIZE_MAX / sizeof(uint64_t) / height) return false;
    std::unique_ptr<uint64_t[]> bits(new (std::nothrow) uint64_t[strips * height]());
    if (!bits) return false;
    WithLanes(k, [&](auto lanes) {
        BuildBits<decltype(lanes)>(bits.get(), bitsPerPixel, pixels, pitch, width, height, key);
    });
    m_bits = std::move(bits);
    m_width = width;
    m_height = height;
    return true;
}

void Mask::Clear() {
    m_bits.reset();
    m_width = m_height = 0;
}

bool AnyOpaqueInBoth(Kernels k, const MaskOverlap& o) {
    if (o.width == 0 || o.height == 0) return false;
    return WithLanes(k, [&](auto lanes) { return AnyInMasks<decltype(lanes)>(o); });
}

bool FirstOpaqueInBoth(Kernels k, const MaskOverlap& o, Offset* where) {
    if (o.width == 0 || o.height == 0) return false;
    return WithLanes(k, [&](auto lanes) { return FirstInMasks<decltype(lanes)>(o, where); });
}

uint64_t CountOpaqueInBoth(Kernels k, const MaskOverlap& o) {
    if (o.width == 0 || o.height == 0) return 0;
    return WithLanes(k, [&](auto l) { return CountInMasks<decltype(l)>(o); });
}

// The calls without a set take the widest, known here.
bool AnyOpaqueInBoth(int bitsPerPixel, const PixelOverlap& o) {
    return AnyInPixels<WidestLanes>(bitsPerPixel, o);
}
bool FirstOpaqueInBoth(int bitsPerPixel, const PixelOverlap& o, Offset* where) {
    return FirstInPixels<WidestLanes>(bitsPerPixel, o, where);
}
uint64_t CountOpaqueInBoth(int bitsPerPixel, const PixelOverlap& o) {
    return CountInPixels<WidestLanes>(bitsPerPixel, o);
}
bool Mask::Build(int bitsPerPixel, const uint8_t* pixels, long pitch, uint32_t width,
                 uint32_t height, uint32_t key) {
    return Build(kWidest, bitsPerPixel, pixels, pitch, width, height, key);
}
bool AnyOpaqueInBoth(const MaskOverlap& o) {
    return o.width && o.height && AnyInMasks<WidestLanes>(o);
}
bool FirstOpaqueInBoth(const MaskOverlap& o, Offset* where) {
    return o.width && o.height && FirstInMasks<WidestLanes>(o, where);
}
uint64_t CountOpaqueInBoth(const MaskOverlap& o) {
    return o.width && o.height ? CountInMasks<WidestLanes>(o) : 0;
}

}  // namespace vexlet_overlap
