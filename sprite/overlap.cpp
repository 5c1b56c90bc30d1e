#include "overlap.h"

#include <algorithm>
#include <cstring>
#include <new>

// SSE2 on x86, NEON on ARM where the compiler targets it (32-bit ARM with -mfpu=neon as 64-bit
// ARM; little-endian, as the lane gathering assumes), 64-bit words everywhere else (and wherever
// VEXLET_PORTABLE asks for them).
#if defined(__SSE2__) && !defined(VEXLET_PORTABLE)
#define VEXLET_SSE2 1
#define VEXLET_VECTORS 1
#include <emmintrin.h>
#elif defined(__ARM_NEON) && !defined(__ARM_BIG_ENDIAN) && !defined(VEXLET_PORTABLE)
#define VEXLET_NEON 1
#define VEXLET_VECTORS 1
#include <arm_neon.h>
#endif

namespace vexlet_overlap {

namespace {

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

// ---- Scans of raw pixels ----

#if VEXLET_SSE2
template <typename Word>
struct Lanes;
template <>
struct Lanes<uint8_t> {
    static __m128i Splat(uint8_t k) { return _mm_set1_epi8(static_cast<char>(k)); }
    static __m128i Eq(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
};
template <>
struct Lanes<uint16_t> {
    static __m128i Splat(uint16_t k) { return _mm_set1_epi16(static_cast<short>(k)); }
    static __m128i Eq(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
};
template <>
struct Lanes<uint32_t> {
    static __m128i Splat(uint32_t k) { return _mm_set1_epi32(static_cast<int>(k)); }
    static __m128i Eq(__m128i a, __m128i b) { return _mm_cmpeq_epi32(a, b); }
};

__m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// The vector operations the row scan needs, here and for NEON alike.
struct Vec {
    using Type = __m128i;
    static Type Load(const uint8_t* p) { return vexlet_overlap::Load(p); }
    static Type And(Type a, Type b) { return _mm_and_si128(a, b); }
    static Type Or(Type a, Type b) { return _mm_or_si128(a, b); }
    static bool AllSet(Type v) { return _mm_movemask_epi8(v) == 0xffff; }
};

// The bytes of a 24-bit key in the order a pixel of that value holds them.
void Key24Bytes(uint32_t key, uint8_t out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = uint8_t(key >> (kBigEndian ? 16 - 8 * i : 8 * i));
}
#endif

#if VEXLET_NEON
// The same lanes as SSE2's, in NEON registers: loads of bytes, compared in lanes of the pixel's
// width.
template <typename Word>
struct Lanes;
template <>
struct Lanes<uint8_t> {
    static uint8x16_t Splat(uint8_t k) { return vdupq_n_u8(k); }
    static uint8x16_t Eq(uint8x16_t a, uint8x16_t b) { return vceqq_u8(a, b); }
};
template <>
struct Lanes<uint16_t> {
    static uint8x16_t Splat(uint16_t k) { return vreinterpretq_u8_u16(vdupq_n_u16(k)); }
    static uint8x16_t Eq(uint8x16_t a, uint8x16_t b) {
        return vreinterpretq_u8_u16(vceqq_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b)));
    }
};
template <>
struct Lanes<uint32_t> {
    static uint8x16_t Splat(uint32_t k) { return vreinterpretq_u8_u32(vdupq_n_u32(k)); }
    static uint8x16_t Eq(uint8x16_t a, uint8x16_t b) {
        return vreinterpretq_u8_u32(vceqq_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)));
    }
};

struct Vec {
    using Type = uint8x16_t;
    static Type Load(const uint8_t* p) { return vld1q_u8(p); }
    static Type And(Type a, Type b) { return vandq_u8(a, b); }
    static Type Or(Type a, Type b) { return vorrq_u8(a, b); }
    // 32-bit ARM has no across-vector minimum: both halves as 64-bit words.
    static bool AllSet(Type v) {
        const uint64x2_t q = vreinterpretq_u64_u8(v);
        return (vgetq_lane_u64(q, 0) & vgetq_lane_u64(q, 1)) == ~uint64_t{0};
    }
};

// The lanes of 16 bytes that are all ones, as 16 bits, lane 0 lowest. NEON has no movemask: each
// lane keeps its own bit, and three pairwise additions gather them into two bytes.
inline uint32_t MoveMask(uint8x16_t v) {
    const uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t bits = vandq_u8(v, vld1q_u8(weights));
    uint8x8_t sum = vpadd_u8(vget_low_u8(bits), vget_high_u8(bits));
    sum = vpadd_u8(sum, sum);
    sum = vpadd_u8(sum, sum);
    return vget_lane_u8(sum, 0) | uint32_t{vget_lane_u8(sum, 1)} << 8;
}
#endif

// Without SSE2 or NEON: eight bytes at a time in a 64-bit word, each pixel of the word compared
// with the key repeated across it. A lane of v = word ^ keys is nonzero exactly when its top bit
// comes out set in ((v & low) + low) | v, where low holds all but each lane's top bit: the sum
// carries into the top bit for any nonzero low part and never out of the lane.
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

// Rows of 8-, 16- and 32-bit pixels. Whole vectors (or words) are compared while they fit in the
// row; the rest, pixel by pixel, so nothing past the overlap's last pixel is read.
template <typename Word>
class RowScan {
public:
    using Depth = Plain<Word>;
    RowScan(uint32_t width, uint32_t leftKey, uint32_t rightKey)
        : m_width(width), m_leftKey(Depth::KeyOf(leftKey)), m_rightKey(Depth::KeyOf(rightKey)) {
#if VEXLET_VECTORS
        m_leftKeys = Lanes<Word>::Splat(m_leftKey);
        m_rightKeys = Lanes<Word>::Splat(m_rightKey);
#else
        m_leftWord = WordLanes<Word>::Repeat(m_leftKey);
        m_rightWord = WordLanes<Word>::Repeat(m_rightKey);
#endif
    }

    bool Hit(const uint8_t* l, const uint8_t* r) const {
        uint32_t x = 0;
#if VEXLET_VECTORS
        constexpr uint32_t kLanes = 16 / sizeof(Word);
        // Four vectors at a time: one test for 64 bytes of each row.
        for (; x + 4 * kLanes <= m_width; x += 4 * kLanes) {
            const uint8_t* lp = l + x * sizeof(Word);
            const uint8_t* rp = r + x * sizeof(Word);
            const auto a = Vec::And(Clear(lp, rp), Clear(lp + 16, rp + 16));
            const auto b = Vec::And(Clear(lp + 32, rp + 32), Clear(lp + 48, rp + 48));
            if (!Vec::AllSet(Vec::And(a, b))) return true;
        }
        for (; x + kLanes <= m_width; x += kLanes)
            if (!Vec::AllSet(Clear(l + x * sizeof(Word), r + x * sizeof(Word)))) return true;
#else
        using W = WordLanes<Word>;
        constexpr uint32_t kPerWord = 8 / sizeof(Word);
        // The top bit of each lane of both(i) is set where both sides differ from their keys; the
        // other bits are left for the test at the end, which keeps only the top ones.
        auto both = [&](const uint8_t* lp, const uint8_t* rp) {
            return W::Flags(W::Load(lp) ^ m_leftWord) & W::Flags(W::Load(rp) ^ m_rightWord);
        };
        // Eight words at a time: one test for 64 bytes of each row.
        for (; x + 8 * kPerWord <= m_width; x += 8 * kPerWord) {
            const uint8_t* lp = l + x * sizeof(Word);
            const uint8_t* rp = r + x * sizeof(Word);
            const uint64_t a = both(lp, rp) | both(lp + 8, rp + 8) | both(lp + 16, rp + 16) |
                               both(lp + 24, rp + 24);
            const uint64_t b = both(lp + 32, rp + 32) | both(lp + 40, rp + 40) |
                               both(lp + 48, rp + 48) | both(lp + 56, rp + 56);
            if ((a | b) & W::kTop) return true;
        }
        for (; x + kPerWord <= m_width; x += kPerWord)
            if (both(l + x * sizeof(Word), r + x * sizeof(Word)) & W::kTop) return true;
#endif
        for (; x < m_width; ++x)
            if (Depth::Opaque(l + x * sizeof(Word), m_leftKey) &&
                Depth::Opaque(r + x * sizeof(Word), m_rightKey))
                return true;
        return false;
    }

    typename Depth::Key LeftKey() const { return m_leftKey; }
    typename Depth::Key RightKey() const { return m_rightKey; }

private:
#if VEXLET_VECTORS
    // All ones in the lanes where either side holds its key: no hit there.
    typename Vec::Type Clear(const uint8_t* lp, const uint8_t* rp) const {
        return Vec::Or(Lanes<Word>::Eq(Vec::Load(lp), m_leftKeys),
                       Lanes<Word>::Eq(Vec::Load(rp), m_rightKeys));
    }
    typename Vec::Type m_leftKeys, m_rightKeys;
#else
    uint64_t m_leftWord, m_rightWord;
#endif
    uint32_t m_width;
    Word m_leftKey, m_rightKey;
};

// Rows of 24-bit pixels, compared with the whole 32-bit key: a key that does not fit in 24 bits
// equals no pixel.
class RowScan24 {
public:
    using Depth = Packed24;
    RowScan24(uint32_t width, uint32_t leftKey, uint32_t rightKey)
        : m_width(width), m_leftKey(leftKey), m_rightKey(rightKey) {
#if VEXLET_SSE2
        Pattern(leftKey, m_leftPattern);
        Pattern(rightKey, m_rightPattern);
        // Decided here, once: a key beyond 24 bits masks every match away.
        m_leftMatches = leftKey > 0xffffff ? 0 : ~uint64_t{0};
        m_rightMatches = rightKey > 0xffffff ? 0 : ~uint64_t{0};
#endif
    }

    bool Hit(const uint8_t* l, const uint8_t* r) const {
        uint32_t x = 0;
#if VEXLET_SSE2
        // Sixteen pixels fill three vectors exactly. Each byte is compared with the key's byte
        // at its place; in the 48-bit masks of equal bytes, a pixel is transparent where the bit
        // of its first byte and the next two are all set.
        constexpr uint64_t kPixelStarts = 0x249249249249ull;
        for (; x + 16 <= m_width; x += 16) {
            const uint64_t tl = Transparent(l + 3 * x, m_leftPattern) & m_leftMatches;
            const uint64_t tr = Transparent(r + 3 * x, m_rightPattern) & m_rightMatches;
            if (~(tl | tr) & kPixelStarts) return true;
        }
#endif
        for (; x < m_width; ++x)
            if (Read24(l + 3 * x) != m_leftKey && Read24(r + 3 * x) != m_rightKey) return true;
        return false;
    }

    uint32_t LeftKey() const { return m_leftKey; }
    uint32_t RightKey() const { return m_rightKey; }

private:
#if VEXLET_SSE2
    static void Pattern(uint32_t key, __m128i out[3]) {
        alignas(16) uint8_t bytes[48];
        for (int i = 0; i < 48; i += 3) Key24Bytes(key, bytes + i);
        for (int i = 0; i < 3; ++i)
            out[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes) + i);
    }

    // Bits set at the first byte of each of the 16 pixels whose bytes equal the key's.
    static uint64_t Transparent(const uint8_t* p, const __m128i pattern[3]) {
        auto same = [&](int i) {
            return static_cast<uint64_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(Load(p + 16 * i), pattern[i])));
        };
        const uint64_t eq = same(0) | same(1) << 16 | same(2) << 32;
        return eq & eq >> 1 & eq >> 2;
    }

    __m128i m_leftPattern[3], m_rightPattern[3];
    uint64_t m_leftMatches, m_rightMatches;
#endif
    uint32_t m_width;
    uint32_t m_leftKey, m_rightKey;
};

// The three questions, each with one row loop; rows with no hit at all are passed over by the
// row scan, so only rows that hold a hit are looked at pixel by pixel.
template <typename Rows>
bool ScanAny(const Pixels& o, const Rows& rows) {
    const uint8_t* l = o.left;
    const uint8_t* r = o.right;
    for (uint32_t y = 0; y < o.height; ++y, l += o.leftPitch, r += o.rightPitch)
        if (rows.Hit(l, r)) return true;
    return false;
}

template <typename Rows>
bool ScanFirst(const Pixels& o, const Rows& rows, Spot* where) {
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
uint64_t ScanCount(const Pixels& o, const Rows& rows) {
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

// Calls ask with the row scan of the depth, decided here once.
template <typename Result, typename Ask>
Result WithRows(int bitsPerPixel, const Pixels& o, Ask ask) {
    switch (bitsPerPixel) {
    case 8: return ask(RowScan<uint8_t>(o.width, o.leftKey, o.rightKey));
    case 15:
    case 16: return ask(RowScan<uint16_t>(o.width, o.leftKey, o.rightKey));
    case 24: return ask(RowScan24(o.width, o.leftKey, o.rightKey));
    case 32: return ask(RowScan<uint32_t>(o.width, o.leftKey, o.rightKey));
    default: return Result();
    }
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

#if VEXLET_SSE2
// Sixteen pixels at a time: one vector comparison per vector of pixels, the equal lanes gathered
// into 16 bits, and those bits inverted.
template <typename Word>
uint32_t Equal16(const uint8_t* p, __m128i keys);
template <>
uint32_t Equal16<uint8_t>(const uint8_t* p, __m128i keys) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(Load(p), keys));
}
template <>
uint32_t Equal16<uint16_t>(const uint8_t* p, __m128i keys) {
    const __m128i a = _mm_cmpeq_epi16(Load(p), keys);
    const __m128i b = _mm_cmpeq_epi16(Load(p + 16), keys);
    return _mm_movemask_epi8(_mm_packs_epi16(a, b));
}
template <>
uint32_t Equal16<uint32_t>(const uint8_t* p, __m128i keys) {
    uint32_t m = 0;
    for (int i = 0; i < 4; ++i)
        m |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(Load(p + 16 * i), keys))))
             << (4 * i);
    return m;
}
#endif

#if VEXLET_NEON
// The same sixteen pixels in NEON: compared in lanes of their width, narrowed to bytes, gathered.
template <typename Word>
uint32_t Equal16(const uint8_t* p, uint8x16_t keys);
template <>
uint32_t Equal16<uint8_t>(const uint8_t* p, uint8x16_t keys) {
    return MoveMask(vceqq_u8(vld1q_u8(p), keys));
}
template <>
uint32_t Equal16<uint16_t>(const uint8_t* p, uint8x16_t keys) {
    const uint16x8_t k = vreinterpretq_u16_u8(keys);
    const uint16x8_t a = vceqq_u16(vreinterpretq_u16_u8(vld1q_u8(p)), k);
    const uint16x8_t b = vceqq_u16(vreinterpretq_u16_u8(vld1q_u8(p + 16)), k);
    return MoveMask(vcombine_u8(vmovn_u16(a), vmovn_u16(b)));
}
template <>
uint32_t Equal16<uint32_t>(const uint8_t* p, uint8x16_t keys) {
    const uint32x4_t k = vreinterpretq_u32_u8(keys);
    uint16x4_t q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = vmovn_u32(vceqq_u32(vreinterpretq_u32_u8(vld1q_u8(p + 16 * i)), k));
    return MoveMask(
        vcombine_u8(vmovn_u16(vcombine_u16(q[0], q[1])), vmovn_u16(vcombine_u16(q[2], q[3]))));
}
#endif

template <typename Word>
uint64_t RowBits(const uint8_t* p, uint32_t n, Word key) {
    uint64_t bits = 0;
    uint32_t i = 0;
#if VEXLET_VECTORS
    const auto keys = Lanes<Word>::Splat(key);
    for (; i + 16 <= n; i += 16)
        bits |= uint64_t{~Equal16<Word>(p + i * sizeof(Word), keys) & 0xffffu} << i;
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
template <bool Shifted>
bool AnyInRowsOf(const StripPair& p, uint32_t y, uint32_t n) {
    uint32_t i = 0;
#if VEXLET_SSE2
    const uint64_t* l = p.l + y;
    const uint64_t* r0 = p.r0 + y;
    const uint64_t* r1 = p.r1 + y;
    const __m128i right = _mm_cvtsi32_si128(static_cast<int>(p.shift));
    const __m128i left = _mm_cvtsi32_si128(static_cast<int>(64 - p.shift));
    auto rightBits = [&](uint32_t at) {
        if (!Shifted) return Load(r0 + at);
        return _mm_or_si128(_mm_srl_epi64(Load(r0 + at), right),
                            _mm_sll_epi64(Load(r1 + at), left));
    };
    __m128i v0 = _mm_setzero_si128(), v1 = v0;
    for (; i + 4 <= n; i += 4) {
        v0 = _mm_or_si128(v0, _mm_and_si128(Load(l + i), rightBits(i)));
        v1 = _mm_or_si128(v1, _mm_and_si128(Load(l + i + 2), rightBits(i + 2)));
    }
    if (i + 2 <= n) {
        v0 = _mm_or_si128(v0, _mm_and_si128(Load(l + i), rightBits(i)));
        i += 2;
    }
    const __m128i acc =
        _mm_and_si128(_mm_or_si128(v0, v1), _mm_set1_epi64x(static_cast<long long>(p.columns)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(acc, _mm_setzero_si128())) != 0xffff) return true;
#elif VEXLET_NEON
    const uint64_t* l = p.l + y;
    const uint64_t* r0 = p.r0 + y;
    const uint64_t* r1 = p.r1 + y;
    const int64x2_t right = vdupq_n_s64(-static_cast<int64_t>(p.shift));
    const int64x2_t left = vdupq_n_s64(64 - static_cast<int64_t>(p.shift));
    auto rightBits = [&](uint32_t at) {
        if (!Shifted) return vld1q_u64(r0 + at);
        return vorrq_u64(vshlq_u64(vld1q_u64(r0 + at), right), vshlq_u64(vld1q_u64(r1 + at), left));
    };
    uint64x2_t v0 = vdupq_n_u64(0), v1 = v0;
    for (; i + 4 <= n; i += 4) {
        v0 = vorrq_u64(v0, vandq_u64(vld1q_u64(l + i), rightBits(i)));
        v1 = vorrq_u64(v1, vandq_u64(vld1q_u64(l + i + 2), rightBits(i + 2)));
    }
    if (i + 2 <= n) {
        v0 = vorrq_u64(v0, vandq_u64(vld1q_u64(l + i), rightBits(i)));
        i += 2;
    }
    const uint64x2_t acc = vandq_u64(vorrq_u64(v0, v1), vdupq_n_u64(p.columns));
    if ((vgetq_lane_u64(acc, 0) | vgetq_lane_u64(acc, 1)) != 0) return true;
#endif
    uint64_t acc0 = 0, acc1 = 0;
    for (; i + 2 <= n; i += 2) {
        acc0 |= Both(p, y + i);
        acc1 |= Both(p, y + i + 1);
    }
    if (i < n) acc0 |= Both(p, y + i);
    return (acc0 | acc1) != 0;
}

inline bool AnyInRows(const StripPair& p, uint32_t y, uint32_t n) {
    return p.shift ? AnyInRowsOf<true>(p, y, n) : AnyInRowsOf<false>(p, y, n);
}

// The left strips of the overlap, left to right. The right bits of a left column c are those of
// right column c + (rightX - leftX): for every strip the same shift, from two right strips that
// move on one strip at a time.
class StripWalk {
public:
    explicit StripWalk(const Masks& o)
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
bool ForEachStrip(const Masks& o, Visit visit) {
    for (StripWalk w(o); !w.Done(); w.Next())
        if (visit(w.Strip())) return true;
    return false;
}

// Rows are taken in blocks: small enough that a hit near the top ends the work early, large
// enough that the loop runs at the speed of the loads.
constexpr uint32_t kFirstBlock = 4;
constexpr uint32_t kBlock = 64;

int LowestBit(uint64_t v) { return __builtin_ctzll(v); }

// Both sides of the count: the population count instruction where the processor has one.
inline uint64_t PlainPopCount(uint64_t v) {
    v = v - (v >> 1 & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + (v >> 2 & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return v * 0x0101010101010101ull >> 56;
}

// One loop for both: the population count instruction where the processor has one, a plain
// count elsewhere.
#define VEXLET_COUNT_LOOP(popcount)                                                \
    uint64_t n = 0;                                                                \
    for (StripWalk w(o); !w.Done(); w.Next())                                      \
        for (uint32_t y = 0; y < o.height; ++y) n += popcount(Both(w.Strip(), y)); \
    return n

uint64_t CountPlain(const Masks& o) { VEXLET_COUNT_LOOP(PlainPopCount); }

#if (defined(__x86_64__) || defined(__i386__)) && !defined(VEXLET_PORTABLE) && \
    (defined(__GNUC__) || defined(__clang__))
#define VEXLET_POPCNT_DISPATCH 1
__attribute__((target("popcnt"))) uint64_t CountPopcnt(const Masks& o) {
    VEXLET_COUNT_LOOP(__builtin_popcountll);
}
#endif

}  // namespace

const char* Path() {
#if VEXLET_SSE2
    return "sse2";
#elif VEXLET_NEON
    return "neon";
#else
    return "portable";
#endif
}

uint32_t BytesPerPixel(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

bool AnyOpaqueInBoth(int bitsPerPixel, const Pixels& o) {
    return WithRows<bool>(bitsPerPixel, o, [&](const auto& rows) { return ScanAny(o, rows); });
}

bool FirstOpaqueInBoth(int bitsPerPixel, const Pixels& o, Spot* where) {
    return WithRows<bool>(bitsPerPixel, o,
                          [&](const auto& rows) { return ScanFirst(o, rows, where); });
}

uint64_t CountOpaqueInBoth(int bitsPerPixel, const Pixels& o) {
    return WithRows<uint64_t>(bitsPerPixel, o,
                              [&](const auto& rows) { return ScanCount(o, rows); });
}

bool Mask::Build(int bitsPerPixel, const uint8_t* pixels, long pitch, uint32_t width,
                 uint32_t height, uint32_t key) {
    if (!pixels || width == 0 || height == 0 || BytesPerPixel(bitsPerPixel) == 0) return false;
    // Two zero strips beside the real ones, so that a shifted read never needs a bounds check.
    const size_t strips = (size_t{width} + 63) / 64 + 2;
    if (strips > SIZE_MAX / sizeof(uint64_t) / height) return false;
    std::unique_ptr<uint64_t[]> bits(new (std::nothrow) uint64_t[strips * height]());
    if (!bits) return false;
    uint64_t* b = bits.get();
    switch (bitsPerPixel) {
    case 8: Fill<Plain<uint8_t>>(b, pixels, pitch, width, height, key, RowBits<uint8_t>); break;
    case 15:
    case 16: Fill<Plain<uint16_t>>(b, pixels, pitch, width, height, key, RowBits<uint16_t>); break;
    case 24: Fill<Packed24>(b, pixels, pitch, width, height, key, PixelBits<Packed24>); break;
    default: Fill<Plain<uint32_t>>(b, pixels, pitch, width, height, key, RowBits<uint32_t>); break;
    }
    m_bits = std::move(bits);
    m_width = width;
    m_height = height;
    return true;
}

void Mask::Clear() {
    m_bits.reset();
    m_width = m_height = 0;
}

bool AnyOpaqueInBoth(const Masks& o) {
    if (o.width == 0 || o.height == 0) return false;
    return ForEachStrip(o, [&](const StripPair& p) {
        // The first row alone, then blocks: a hit at the top costs one word.
        if (Both(p, 0)) return true;
        for (uint32_t y = 1; y < o.height; y += kBlock)
            if (AnyInRows(p, y, std::min(kBlock, o.height - y))) return true;
        return false;
    });
}

bool FirstOpaqueInBoth(const Masks& o, Spot* where) {
    if (o.width == 0 || o.height == 0) return false;
    uint32_t y = 0;
    for (uint32_t n = kFirstBlock; y < o.height; y += n, n = kBlock) {
        n = std::min(n, o.height - y);
        // The block holds a hit in some strip: its first row with one, leftmost strip first.
        const bool inBlock =
            ForEachStrip(o, [&](const StripPair& p) { return AnyInRows(p, y, n); });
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

uint64_t CountOpaqueInBoth(const Masks& o) {
    if (o.width == 0 || o.height == 0) return 0;
#if VEXLET_POPCNT_DISPATCH
    if (__builtin_cpu_supports("popcnt")) return CountPopcnt(o);
#endif
    return CountPlain(o);
}

}  // namespace vexlet_overlap
