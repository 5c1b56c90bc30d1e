// The sweep of the broad phase: the boxes met by left edge against the active list, or, where that
// grows long, against the tree of the boxes met.
#include "group/broadphase.h"

#include <algorithm>
#include <limits>
#include <new>
#include <type_traits>

#include "base/compiler.h"
#include "base/simd.h"

// The sweep's small steps are inlined into each of the loops that take them (VEXLET_ALWAYS_INLINE,
// VEXLET_INLINE_LAMBDA): the compiler keeps one copy apart otherwise, and a call for each pair
// costs as much as the pair. The rare ones are kept out of line (VEXLET_NOINLINE), so that the
// loops that skip them keep their registers.

namespace vexlet_broadphase {

namespace {

// A box of negative width is met at its left edge, as any box, and reads no box after it: none
// that starts at or after its left edge lies before its right one. Where it is found, the test of
// whether it ends before the box that found it starts is the one a box of positive width passes
// always. A box of negative height is tested on its own edges as they are: those are the formula's.
// So two boxes of negative width (or height) are never tested against each other. Low and High
// give the place a box spans, for the bounds and the strips.
int64_t Low(int64_t a, int64_t b) { return std::min(a, b); }
int64_t High(int64_t a, int64_t b) { return std::max(a, b); }
bool Inverted(const Box& b) { return b.right < b.left || b.bottom < b.top; }

// The box as a sweep along the axis sees it: along y, with x and y swapped.
// Field by field: a copy of the whole box goes through the stack in vector registers, and the
// reads of its halves that follow wait on it (a store-forwarding stall, a sixth of the strips'
// sort).
VEXLET_ALWAYS_INLINE Box Along(const Box& b, int axis) {
    const int64_t left = b.left, top = b.top, right = b.right, bottom = b.bottom;
    return axis ? Box{top, left, bottom, right} : Box{left, top, right, bottom};
}

// sort(std::integral_constant<int, axis>()): a sort's fill made for each axis, so that none asks
// box by box which edges to read.
template <typename Sort>
void ForAxis(int axis, Sort sort) {
    if (axis)
        sort(std::integral_constant<int, 1>());
    else
        sort(std::integral_constant<int, 0>());
}

// How far high lies past low, in full even at the ends of the range; 0 where it lies before.
uint64_t Span(int64_t low, int64_t high) {
    return high < low ? 0 : static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
}

// Nonzero where v lies out of 32 bits; in unsigned numbers, which wrap where signed ones would
// overflow.
uint64_t Outside32(int64_t v) { return (static_cast<uint64_t>(v) + (uint64_t{1} << 31)) >> 32; }

// v / 2^shift rounded down, for negative numbers too (whose >> the language leaves to each
// compiler before C++20).
int64_t FloorShift(int64_t v, int shift) { return v >= 0 ? v >> shift : ~(~v >> shift); }

// A box's key in the strips: its strip (by top edge) above its left edge, both within 32 bits.
// In unsigned numbers, which wrap where a box out of 32 bits would overflow signed ones: its key
// then means nothing, and its strips are not swept.
int64_t StripKey(int64_t top, int64_t left, int shift) {
    return static_cast<int64_t>((static_cast<uint64_t>(FloorShift(top, shift)) << 32) +
                                static_cast<uint64_t>(left) + (uint64_t{1} << 31));
}
int64_t StripOf(int64_t key) { return FloorShift(key, 32); }
int32_t LeftOf(int64_t key) {
    return static_cast<int32_t>(static_cast<int64_t>(static_cast<uint32_t>(key)) + INT32_MIN);
}

// A sweep that reads more than this many boxes for each box met tries the other axis, and keeps
// to it unless it costs more than kWorseBy times as much: a change of axis costs a full sort.
constexpr size_t kWorkPerBox = 24;
constexpr size_t kWorseBy = 2;

// The pairs found, handed over in batches, so that the call costs little beside each pair.
class Batch {
public:
    Batch(Report report, void* context) : m_report(report), m_context(context) {}
    VEXLET_ALWAYS_INLINE void Keep(uint32_t a, uint32_t b) {
        m_pairs[m_count++] = {a, b};
        if (m_count == kSize) {
            m_count = 0;  // first: the report may throw
            m_report(m_context, m_pairs, kSize);
        }
    }
    // Room for count more pairs (below kSize), written in a row from the place returned, then
    // handed back by Wrote(end): where many pairs come at once, a count in a register, not one
    // kept in memory between pairs, which costs each pair the wait for the last one's store.
    // The batch is never left full, as Keep writes before it looks.
    VEXLET_ALWAYS_INLINE Pair* Room(size_t count) {
        if (m_count + count >= kSize) {
            const size_t full = m_count;
            m_count = 0;  // first: the report may throw
            m_report(m_context, m_pairs, full);
        }
        return m_pairs + m_count;
    }
    VEXLET_ALWAYS_INLINE void Wrote(const Pair* end) {
        m_count = static_cast<size_t>(end - m_pairs);
    }
    static constexpr size_t kSize = 256;
    // The rest, at the end of a sweep.
    void Hand() { m_report(m_context, m_pairs, m_count); }

private:
    Report m_report;
    void* m_context;
    Pair m_pairs[kSize];
    size_t m_count = 0;
};

// Two orders merged into one, the second's indices shifted past the first's.
template <typename Item>
void Merge(const KeptOrder<Item>& a, const KeptOrder<Item>& b, uint32_t shift,
           std::vector<Item>& out) {
    out.resize(a.size() + b.size());
    const Item *p = a.begin(), *q = b.begin();
    Item* o = out.data();
    while (p != a.end() && q != b.end()) {
        if (ByKey(*q, *p)) {
            *o = *q++;
            (o++)->index += shift;
        } else {
            *o++ = *p++;
        }
    }
    o = std::copy(p, a.end(), o);
    for (; q != b.end(); ++o) {
        *o = *q++;
        o->index += shift;
    }
}

// A coordinate as its offset from an origin, clamped to 32 bits. The map keeps order (a <= b gives
// Near(a) <= Near(b)), so boxes apart by their near coordinates are apart; those it shows touching
// are tested again on the whole ones. Boxes within 2^31 of the origin, as nearly all are, keep
// their exact place; the rest are only tested more often.
class Near {
public:
    explicit Near(int64_t origin)
        : m_origin(origin),
          m_low(origin < INT64_MIN - INT32_MIN ? INT64_MIN : origin + INT32_MIN),
          m_high(origin > INT64_MAX - INT32_MAX ? INT64_MAX : origin + INT32_MAX) {}
    int32_t operator()(int64_t v) const {
        return static_cast<int32_t>(std::min(std::max(v, m_low), m_high) - m_origin);
    }
    // Whether v keeps its place exactly, as an offset.
    bool Reaches(int64_t v) const { return v > m_low && v < m_high; }
    int64_t Origin() const { return m_origin; }

private:
    int64_t m_origin, m_low, m_high;
};

// Four boxes side by side, by near coordinates, against a box's right edge and its span in y:
// bit j of within is set where box j starts at or before the right edge, and of meet where it
// does and overlaps the span as well.
constexpr size_t kLanes = 4;
struct Four {
    unsigned within, meet;
};
constexpr unsigned kAllLanes = (1u << kLanes) - 1;
#if VEXLET_SIMD
using Lanes = vexlet_simd::Lanes;
inline Lanes::T Splat(int32_t v) { return Lanes::Splat32(static_cast<uint32_t>(v)); }
inline Four Read4(const int32_t* left, const int32_t* top, const int32_t* bottom, int32_t right,
                  int32_t from, int32_t to) {
    const Lanes::T past = Lanes::Greater32(Lanes::Load(left), Splat(right));
    const Lanes::T away = Lanes::Or(Lanes::Greater32(Lanes::Load(top), Splat(to)),
                                    Lanes::Greater32(Splat(from), Lanes::Load(bottom)));
    const unsigned p = Lanes::MoveMask32(past), a = Lanes::MoveMask32(away);
    return {~p & kAllLanes, ~(p | a) & kAllLanes};
}

// Bit j set where left edge j of four lies before l, or (where atOrBefore) at it too.
inline unsigned Before4(const int32_t* left, int32_t l, bool atOrBefore) {
    const Lanes::T v = Lanes::Load(left), at = Splat(l);
    return atOrBefore ? ~Lanes::MoveMask32(Lanes::Greater32(v, at)) & kAllLanes
                      : Lanes::MoveMask32(Lanes::Greater32(at, v));
}
#else
inline Four Read4(const int32_t* left, const int32_t* top, const int32_t* bottom, int32_t right,
                  int32_t from, int32_t to) {
    Four f{0, 0};
    for (size_t j = 0; j < kLanes; ++j) {
        const unsigned in = left[j] <= right;
        f.within |= in << j;
        f.meet |= (in & (top[j] <= to) & (bottom[j] >= from)) << j;
    }
    return f;
}

inline unsigned Before4(const int32_t* left, int32_t l, bool atOrBefore) {
    unsigned m = 0;
    for (size_t j = 0; j < kLanes; ++j)
        m |= static_cast<unsigned>(atOrBefore ? left[j] <= l : left[j] < l) << j;
    return m;
}
#endif

// Bits of four lanes: the lowest one set, and how many are set from the lowest up before the
// first clear one. Tables, as 32-bit ARM and MIPS would call a library function for either.
constexpr uint8_t kLowestSet[16] = {0, 0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0};
constexpr uint8_t kRunFromLowest[16] = {0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0, 4};

// The near coordinates' lines, and what a read of the boxes after one found: how many it read, and
// how many of them (their places, in hits) the near coordinates show touching it.
struct Lines {
    const int32_t *left, *top, *bottom;
};
struct Read {
    size_t read, hits;
};

// The boxes after box k that start at or before right and overlap [from, to] in y, up to the first
// that starts past right. For exact near coordinates, where that box is fewer than kScan on (the
// lines' padding stops a read at the end): no bound on each turn. Few values, so that the loop
// keeps them all in registers.
inline Read ReadWithin(const Lines& l, size_t k, int32_t right, uint32_t* hits) {
    const int32_t from = l.top[k], to = l.bottom[k];
    size_t f = k + 1, found = 0;
    for (;; f += kLanes) {
        const Four four = Read4(l.left + f, l.top + f, l.bottom + f, right, from, to);
        for (unsigned m = four.meet; m; m &= m - 1)
            hits[found++] = static_cast<uint32_t>(f + kLowestSet[m]);
        if (four.within != kAllLanes) return {f + kRunFromLowest[four.within] - k - 1, found};
    }
}

// The lanes of four from f that lie before end, f <= end; without a branch, which would be
// mispredicted at the end of each short read.
inline unsigned Inside(size_t f, size_t end) { return (1u << std::min(end - f, kLanes)) - 1; }

// The first place from f on, before end, whose left edge does not lie before l (or at it, where
// atOrBefore): four at a time, as a cursor moves by a box or two for each box met, and a loop
// that stops after one or two steps is mispredicted each time.
inline size_t Skip(const int32_t* left, size_t f, size_t end, int32_t l, bool atOrBefore) {
    for (;; f += kLanes) {
        const unsigned before = Before4(left + f, l, atOrBefore) & Inside(f, end);
        if (before != kAllLanes) return f + kRunFromLowest[before];
    }
}

// The boxes from f up to end that start at or before right and overlap [from, to] in y, up to the
// first that starts past right: where the near coordinates are clamped and may not stop a read,
// and in a strip, which ends before the lines do.
inline Read ReadFrom(const Lines& l, size_t f, size_t end, int32_t right, int32_t from, int32_t to,
                     uint32_t* hits) {
    const size_t first = f;
    size_t found = 0;
    for (;; f += kLanes) {
        Four four = Read4(l.left + f, l.top + f, l.bottom + f, right, from, to);
        const unsigned inside = Inside(f, end);
        four.within &= inside;
        four.meet &= inside;
        for (unsigned m = four.meet; m; m &= m - 1)
            hits[found++] = static_cast<uint32_t>(f + kLowestSet[m]);
        if (four.within != kAllLanes) return {f + kRunFromLowest[four.within] - first, found};
    }
}

// The near coordinates of the boxes met, in lines of left, top and bottom edges; a block of lanes
// past the end, which the reads mask off. Exact, when every box is within their reach: then they
// are plain offsets, and the boxes they show touching touch.
void NearLines(const Swept* byLeft, size_t n, const Near& nearX, const Near& nearY, bool exact,
               std::vector<int32_t> lines[3]) {
    for (int i = 0; i < 3; ++i) lines[i].resize(n + kLanes);
    int32_t* left = lines[0].data();
    int32_t* top = lines[1].data();
    int32_t* bottom = lines[2].data();
    if (exact) {
        const int64_t x0 = nearX.Origin(), y0 = nearY.Origin();
        for (size_t k = 0; k < n; ++k) {
            left[k] = static_cast<int32_t>(byLeft[k].key - x0);
            top[k] = static_cast<int32_t>(byLeft[k].top - y0);
            bottom[k] = static_cast<int32_t>(byLeft[k].bottom - y0);
        }
    } else {
        for (size_t k = 0; k < n; ++k) {
            left[k] = nearX(byLeft[k].key);
            top[k] = nearY(byLeft[k].top);
            bottom[k] = nearY(byLeft[k].bottom);
        }
    }
    for (size_t k = n; k < n + kLanes; ++k) {
        left[k] = INT32_MAX;
        top[k] = INT32_MAX;
        bottom[k] = INT32_MIN;
    }
}

}  // namespace

void BoxList::SortX(int axis) {
    const Box* b = m_boxes.data();
    Bounds bounds{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN, false, 0, 0};
    const auto sort = [&](auto along) {
        constexpr int kAxis = decltype(along)::value;
        m_byLeft[kAxis].Sort(
            m_boxes.size(),
            [b, &bounds](Swept& s) {
                const Box x = Along(b[s.index], kAxis);
                s.key = x.left;
                s.right = x.right;
                s.top = x.top;
                s.bottom = x.bottom;
                s.inverted = Inverted(x);
                bounds.left = std::min(bounds.left, Low(x.left, x.right));
                bounds.right = std::max(bounds.right, High(x.left, x.right));
                bounds.top = std::min(bounds.top, Low(x.top, x.bottom));
                bounds.bottom = std::max(bounds.bottom, High(x.top, x.bottom));
                bounds.inverted |= s.inverted != 0;
                const uint64_t along = Span(s.key, s.right), across = Span(s.top, s.bottom);
                bounds.tallest = std::max(bounds.tallest, kAxis ? along : across);
                bounds.widest = std::max(bounds.widest, kAxis ? across : along);
            },
            [b](uint32_t i) { return &b[i]; });
    };
    ForAxis(axis, sort);
    m_bounds = bounds;
    ChoseStrips({Outside32(bounds.left) || Outside32(bounds.right) || Outside32(bounds.top) ||
                     Outside32(bounds.bottom),
                 bounds.tallest, bounds.widest});
}

void BoxList::SortLeft() {
    const Box* b = m_boxes.data();
    m_byLeft[0].Sort(
        m_boxes.size(),
        [b](Swept& s) {
            const Box& x = b[s.index];
            s.key = x.left;
            s.right = x.right;
            s.top = x.top;
            s.bottom = x.bottom;
        },
        [b](uint32_t i) { return &b[i]; });
}

void BoxList::ChoseStrips(const Extent& e) {
    m_stripShift[0] = m_stripShift[1] = 0;
    if (m_boxes.empty() || e.outside) return;
    // Both sizes are below 2^32, so the loops end by 32.
    const auto shiftFor = [](uint64_t size) {
        int shift = 1;
        while ((uint64_t{1} << shift) < size) ++shift;
        return shift;
    };
    m_stripShift[0] = shiftFor(e.tallest);
    m_stripShift[1] = shiftFor(e.widest);
}

bool BoxList::SortStrips(int shift, int axis) {
    const Box* b = m_boxes.data();
    // Few values to keep across the fill, which the compiler then keeps in registers.
    uint64_t outside = 0, tallest = 0, widest = 0;
    uint32_t negative = 0;
    const auto sort = [&](auto along) {
        m_byStrip.Sort(
            m_boxes.size(),
            [&](Stripped& s) {
                const Box x = Along(b[s.index], decltype(along)::value);
                // Out of 32 bits these mean nothing, and the strips are not swept.
                s.right = static_cast<int32_t>(x.right);
                s.top = static_cast<int32_t>(x.top);
                s.bottom = static_cast<int32_t>(x.bottom);
                outside |=
                    Outside32(x.left) | Outside32(x.top) | Outside32(x.right) | Outside32(x.bottom);
                tallest = std::max(tallest, Span(x.top, x.bottom));
                widest = std::max(widest, Span(x.left, x.right));
                negative |= x.right < x.left;
                // A box of negative height goes by its bottom edge, above its top: every box
                // no taller than a strip that spans it starts in that strip or the one above.
                s.key = StripKey(Low(x.top, x.bottom), x.left, shift);
            },
            [b](uint32_t i) { return &b[i]; });
    };
    ForAxis(axis, sort);
    m_widest = widest;
    m_negativeWidth = negative != 0;
    ChoseStrips({outside != 0, axis ? widest : tallest, axis ? tallest : widest});
    return m_stripShift[axis] != 0 && m_stripShift[axis] <= shift;
}

void BoxList::SortY(int axis) {
    const Box* b = m_boxes.data();
    const size_t n = m_boxes.size();
    m_inY[axis][kByTop].Sort(
        n,
        [b, axis](Keyed& k) {
            const Box x = Along(b[k.index], axis);
            k.key = x.top;
        },
        [b](uint32_t i) { return &b[i]; });
    m_inY[axis][kByBottom].Sort(
        n,
        [b, axis](Keyed& k) {
            const Box x = Along(b[k.index], axis);
            k.key = x.bottom;
        },
        [b](uint32_t i) { return &b[i]; });
}

void BoxList::Chose(int axis, size_t work) {
    m_work[axis] = work;
    m_tried[axis] = true;
    const int other = 1 - axis;
    if (work > kWorkPerBox * m_boxes.size() && (!m_tried[other] || kWorseBy * m_work[other] < work))
        m_axis = other;
}

bool Sweep::Pairs(BoxList& list, Report report, void* context) {
    BoxList* lists[2] = {&list, &list};
    return Run(lists, false, report, context);
}

bool Sweep::Pairs(BoxList& mine, BoxList& theirs, Report report, void* context) {
    BoxList* lists[2] = {&mine, &theirs};
    return Run(lists, true, report, context);
}

// Each box's place by top edge, equal tops side by side: its leaf, and where its top's run
// starts. Then, through the bottoms in order, how many tops lie at or above each bottom.
void Sweep::PlaceByTop(BoxList* lists[2], bool across, int axis) {
    lists[0]->SortY(axis);
    if (across && lists[1] != lists[0]) lists[1]->SortY(axis);
    const Keyed* order[BoxList::kOrdersInY];
    for (int k = 0; k < BoxList::kOrdersInY; ++k) {
        if (across) {
            Merge(lists[0]->m_inY[axis][k], lists[1]->m_inY[axis][k],
                  static_cast<uint32_t>(lists[0]->Size()), m_inY[k]);
            order[k] = m_inY[k].data();
        } else {
            order[k] = lists[0]->m_inY[axis][k].begin();
        }
    }
    const uint32_t mine = static_cast<uint32_t>(lists[0]->Size());
    const size_t n = mine + (across ? lists[1]->Size() : 0);
    m_places.resize(n);
    m_atLeaf.resize(n);
    const Keyed* byTop = order[BoxList::kByTop];
    uint32_t from = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = byTop[k].index;
        if (k > 0 && byTop[k].key != byTop[k - 1].key) from = k;
        m_places[i] = {k, from, 0};
        const Box b = Along(i < mine ? lists[0]->m_boxes[i] : lists[1]->m_boxes[i - mine], axis);
        m_atLeaf[k] = {byTop[k].key, b.bottom, b.right, i, Inverted(b)};
    }
    uint32_t above = 0;
    const Keyed* byBottom = order[BoxList::kByBottom];
    for (const Keyed* b = byBottom; b != byBottom + n; ++b) {
        while (above < n && byTop[above].key <= b->key) ++above;
        m_places[b->index].topsAbove = above;
    }
    for (int side = 0; side < (across ? 2 : 1); ++side) m_trees[side].Reset(n);
    m_entered.assign(n, 0);
}

namespace {

// The boxes by strips as the reads take them, in lines side by side: their edges (as they are,
// all within 32 bits) and indices, where each strip starts (with the end of the last one after
// it), and the number of each strip.
struct Laid {
    Lines lines;
    const int32_t* right;
    const uint32_t* index;
    const uint32_t* from;
    const int64_t* strip;
    size_t strips;
};

// The lines of the boxes of a and b by strips, merged into one order where b is given (its
// indices shifted past a's), as Merge would, in the same pass.
template <bool kMerge>
Laid Lay(const KeptOrder<Stripped>& a, const KeptOrder<Stripped>* b, uint32_t shift,
         std::vector<int32_t> lines[4], std::vector<uint32_t>& index, std::vector<uint32_t>& from,
         std::vector<int64_t>& strip) {
    const size_t n = a.size() + (b ? b->size() : 0);
    for (int i = 0; i < 4; ++i) lines[i].resize(n + kLanes);
    index.resize(n);
    int32_t* const left = lines[0].data();
    int32_t* const top = lines[1].data();
    int32_t* const bottom = lines[2].data();
    int32_t* const right = lines[3].data();
    // At most a strip for each box, and the end: written by place, which the loop keeps in a
    // register, where a push would be a call for each strip.
    from.resize(n + 1);
    strip.resize(n + 1);
    size_t strips = 0;
    const Stripped *p = a.begin(), *q = b ? b->begin() : nullptr;
    const Stripped *pEnd = a.end(), *qEnd = b ? b->end() : nullptr;
    int64_t current = INT64_MIN;  // no strip: they are numbered within 32 bits
    for (size_t k = 0; k < n; ++k) {
        const bool theirs = kMerge && q != qEnd && (p == pEnd || ByKey(*q, *p));
        const Stripped& x = theirs ? *q++ : *p++;
        left[k] = LeftOf(x.key);
        top[k] = x.top;
        bottom[k] = x.bottom;
        right[k] = x.right;
        index[k] = x.index + (theirs ? shift : 0);
        const int64_t s = StripOf(x.key);
        if (s != current) {
            from[strips] = static_cast<uint32_t>(k);
            strip[strips++] = s;
            current = s;
        }
    }
    from[strips] = static_cast<uint32_t>(n);
    for (size_t k = n; k < n + kLanes; ++k) {
        left[k] = INT32_MAX;
        top[k] = INT32_MAX;
        bottom[k] = INT32_MIN;
        right[k] = INT32_MIN;
    }
    return {{left, top, bottom}, right, index.data(), from.data(), strip.data(), strips};
}

// The width of strip j's widest box.
uint64_t Widest(const Laid& l, size_t j) {
    uint64_t widest = 0;
    for (size_t k = l.from[j]; k < l.from[j + 1]; ++k)
        widest = std::max(widest, Span(l.lines.left[k], l.right[k]));
    return widest;
}

// Beyond one box in kCrowdedOf in or beside crowded strips, the sweep takes them all.
constexpr size_t kCrowdedOf = 8;

// What a strip is to the strips' reads: roomy, crowded (its boxes go to the sweep), or beside a
// crowded one (its boxes go to the sweep as well, for their pairs with the crowded ones).
enum : uint8_t { kRoomy, kCrowded, kBeside };

// Whether strip j is crowded, so that some read within a box's width would not stop before kScan
// boxes: so it is where kScan boxes running in it start within the width of the widest box that
// reads it, of the strip itself or of one beside it. Checked against the widest box of all, and,
// where that fails, against the widest box of its own and the two beside it: one wall alone in its
// strip leaves the others roomy. Each strip's widest box is looked for once: O(N) for all the
// strips.
template <typename WidestOf>
bool StripCrowded(const Laid& l, size_t j, uint64_t widestOfAll, WidestOf& widestOf) {
    uint64_t widest = widestOfAll;
    bool near = false;
    for (size_t i = l.from[j]; i + kScan <= l.from[j + 1]; ++i) {
        const uint64_t run = Span(l.lines.left[i], l.lines.left[i + kScan - 1]);
        if (run > widest) continue;
        if (near) return true;
        near = true;
        widest = widestOf(j);
        if (j > 0 && l.strip[j - 1] == l.strip[j] - 1) widest = std::max(widest, widestOf(j - 1));
        if (j + 1 < l.strips && l.strip[j + 1] == l.strip[j] + 1)
            widest = std::max(widest, widestOf(j + 1));
        if (run <= widest) return true;
    }
    return false;
}

// Each strip marked kRoomy, kCrowded or kBeside; the number of boxes in strips not roomy.
// widest: scratch.
size_t MarkStrips(const Laid& l, uint64_t widestOfAll, std::vector<uint8_t>& mark,
                  std::vector<uint64_t>& widest) {
    // Each strip's widest box, worked out where first asked for.
    constexpr uint64_t kUnknown = UINT64_MAX;
    bool known = false;
    const auto widestOf = [&](size_t j) {
        if (!known) widest.assign(l.strips, kUnknown);
        known = true;
        if (widest[j] == kUnknown) widest[j] = Widest(l, j);
        return widest[j];
    };
    bool any = false;
    for (size_t j = 0; j < l.strips; ++j)
        if (StripCrowded(l, j, widestOfAll, widestOf)) {
            if (!any) mark.assign(l.strips, kRoomy);
            any = true;
            mark[j] = kCrowded;
        }
    if (!any) return 0;
    size_t boxes = 0;
    for (size_t j = 0; j < l.strips; ++j) {
        const bool above = j > 0 && l.strip[j - 1] == l.strip[j] - 1 && mark[j - 1] == kCrowded;
        const bool below =
            j + 1 < l.strips && l.strip[j + 1] == l.strip[j] + 1 && mark[j + 1] == kCrowded;
        if (mark[j] == kRoomy && (above || below)) mark[j] = kBeside;
        if (mark[j] != kRoomy) boxes += l.from[j + 1] - l.from[j];
    }
    return boxes;
}

// The boxes of the strips not roomy, as lists of their own for the sweep, mine and theirs (where
// the same list is given twice, its boxes once), in the strips' order, which changes little from
// call to call, as the sweep's kept orders need: each box with its index in the list it came from
// and whether its strip is crowded.
struct Crowd {
    BoxList* lists;                // two
    std::vector<uint32_t>* index;  // two
    std::vector<uint8_t>* in;      // two
};
void FillCrowd(const Laid& l, const uint8_t* mark, BoxList* from[2], uint32_t mine, bool two,
               const Crowd& c) {
    size_t count[2] = {0, 0};
    for (size_t j = 0; j < l.strips; ++j)
        if (mark[j] != kRoomy)
            for (size_t k = l.from[j]; k < l.from[j + 1]; ++k) ++count[l.index[k] < mine ? 0 : 1];
    for (int side = 0; side < 2; ++side) {
        c.lists[side].Resize(count[side]);
        c.index[side].resize(count[side]);
        c.in[side].resize(count[side]);
        count[side] = 0;
    }
    for (size_t j = 0; j < l.strips; ++j) {
        if (mark[j] == kRoomy) continue;
        for (size_t k = l.from[j]; k < l.from[j + 1]; ++k) {
            uint32_t i = l.index[k];
            const int side = i < mine ? 0 : 1;
            if (side && !two) continue;  // the same boxes again
            i -= side ? mine : 0;
            const size_t at = count[side]++;
            c.lists[side][at] = (*from[side])[i];
            c.index[side][at] = i;
            c.in[side][at] = mark[j] == kCrowded;
        }
    }
}

// The pairs the sweep finds among the boxes of crowded strips and those beside them: of its lists'
// indices, kept where one of the two boxes is in a crowded strip (the strips' reads find the rest),
// as (a, b) with a < b in one list (ordered).
struct CrowdReport {
    Batch* batch;
    const uint32_t* index[2];  // each box's index in the list it came from
    const uint8_t* crowded[2];
    bool ordered;
};
void KeepCrowded(void* context, const Pair* pairs, size_t count) {
    const CrowdReport& r = *static_cast<const CrowdReport*>(context);
    for (const Pair* p = pairs; p != pairs + count; ++p) {
        if (!(r.crowded[0][p->a] | r.crowded[1][p->b])) continue;
        const uint32_t a = r.index[0][p->a], b = r.index[1][p->b];
        if (r.ordered)
            r.batch->Keep(std::min(a, b), std::max(a, b));
        else
            r.batch->Keep(a, b);
    }
}

// Box k against the boxes from f on, before end, that start within its width: keep(a, b) for
// each that touches it. Roomy strips stop each read before kScan boxes.
template <bool kNegative, typename Keep>
VEXLET_ALWAYS_INLINE void ReadOn(const Laid& l, size_t k, size_t f, size_t end, Keep& keep) {
    uint32_t hits[kScan];
    const Read got = ReadFrom(l.lines, f, std::min(end, f + kScan), l.right[k], l.lines.top[k],
                              l.lines.bottom[k], hits);
    // A box found starts at or after box k; where boxes of negative width are (kNegative), it may
    // end before k starts.
    for (const uint32_t* h = hits; h != hits + got.hits; ++h)
        if (!kNegative || l.right[*h] >= l.lines.left[k]) keep(l.index[k], l.index[*h]);
}

// The boxes from k on, before to, of the very rectangle of box k: all of them touch each other
// where it is of no negative size (1 otherwise). Boxes at one place lie side by side in a strip.
inline size_t Same(const Laid& l, size_t k, size_t to) {
    const int32_t at = l.lines.left[k], top = l.lines.top[k], bottom = l.lines.bottom[k];
    const int32_t right = l.right[k];
    if (bottom < top || right < at) return 1;
    size_t e = k + 1;
    while (e < to && l.lines.left[e] == at && l.lines.top[e] == top &&
           l.lines.bottom[e] == bottom && l.right[e] == right)
        ++e;
    return e - k;
}

// A run of boxes of one rectangle, k and the same - 1 after it, against the boxes from f on,
// before end, that start within its width: read once for them all, each found box paired with
// each of the run.
template <bool kNegative, typename Put>
VEXLET_ALWAYS_INLINE void ReadRunOn(const Laid& l, size_t k, size_t same, size_t f, size_t end,
                                    Put& put, Batch& batch) {
    uint32_t hits[kScan];
    const Read got = ReadFrom(l.lines, f, std::min(end, f + kScan), l.right[k], l.lines.top[k],
                              l.lines.bottom[k], hits);
    for (const uint32_t* h = hits; h != hits + got.hits; ++h) {
        if (kNegative && l.right[*h] < l.lines.left[k]) continue;
        Pair* o = batch.Room(same);
        for (size_t i = k; i < k + same; ++i) o = put(o, l.index[i], l.index[*h]);
        batch.Wrote(o);
    }
}

// A strip as its reads see it: where it starts and ends, where the strip below ends (0 where
// none is read), whether the one above is read, and whether pairs go as (lower, higher).
struct Strip {
    size_t from, to, downTo;
    bool above, ordered;
};

// The run of boxes at one place from k, the same of them: their pairs among themselves, then the
// boxes after them in the strip and in the strips beside, read once for all (the cursors moved as
// for box k). Out of line, so that the reads of boxes alone keep their registers. The place after
// the run.
template <bool kNegative, typename Put>
VEXLET_NOINLINE size_t ReadRun(const Laid& l, size_t k, size_t same, const Strip& s, size_t* down,
                               size_t* up, Put& put, Batch& batch) {
    const int32_t* const left = l.lines.left;
    const int32_t at = left[k], right = l.right[k];
    const size_t after = k + same;
    // Where pairs go as (lower, higher) in one list, and the run's indices rise, as they do in
    // the order of a run that stood still, its pairs are written as they are.
    bool rising = s.ordered;
    for (size_t i = k; i + 1 < after; ++i) rising &= l.index[i] < l.index[i + 1];
    for (size_t i = k; i + 1 < after; ++i) {
        Pair* o = batch.Room(after - i - 1);
        if (rising)
            for (size_t m = i + 1; m < after; ++m) *o++ = {l.index[i], l.index[m]};
        else
            for (size_t m = i + 1; m < after; ++m) o = put(o, l.index[i], l.index[m]);
        batch.Wrote(o);
    }
    if (after < s.to && left[after] <= right)
        ReadRunOn<kNegative>(l, k, same, after, s.to, put, batch);
    if (s.downTo) {
        *down = Skip(left, *down, s.downTo, at, false);
        if (*down < s.downTo && left[*down] <= right)
            ReadRunOn<kNegative>(l, k, same, *down, s.downTo, put, batch);
    }
    if (s.above) {
        *up = Skip(left, *up, s.from, at, true);
        if (*up < s.from && left[*up] <= right)
            ReadRunOn<kNegative>(l, k, same, *up, s.from, put, batch);
    }
    return after;
}

// Each box reads its own strip after it, the strip below from its left edge on, and the strip
// above past its left edge. A run of boxes at one place (a pile, a cluster) is read as one box,
// its pairs among themselves kept without a read: the reads would find each again and again. A
// strip with none beside it, as a row is, reads itself alone; a crowded strip is not read, by its
// own boxes or by those beside it (where kMarked: mark says which are crowded).
template <bool kMarked, bool kNegative, typename Keep, typename Put>
void ReadStrips(const Laid& l, const uint8_t* mark, bool ordered, Keep keep, Put put,
                Batch& batch) {
    const int32_t* const left = l.lines.left;
    const auto crowded = [mark](size_t j) { return kMarked && mark[j] == kCrowded; };
    for (size_t j = 0; j < l.strips; ++j) {
        if (crowded(j)) continue;  // the sweep's
        const size_t from = l.from[j], to = l.from[j + 1];
        const int64_t strip = l.strip[j];
        const bool above = j > 0 && l.strip[j - 1] == strip - 1 && !crowded(j - 1);
        const bool below = j + 1 < l.strips && l.strip[j + 1] == strip + 1 && !crowded(j + 1);
        size_t up = above ? l.from[j - 1] : from;
        size_t down = to;
        const size_t downTo = below ? l.from[j + 2] : to;
        for (size_t k = from; k < to;) {
            const int32_t at = left[k];
            const int32_t right = l.right[k];
            if (k + 1 < to && left[k + 1] == at) {
                // At most kScan - 1 in a roomy strip; the bound keeps each row within a batch.
                const size_t same = std::min(Same(l, k, to), kScan);
                if (same > 1) {
                    const Strip s{from, to, below ? downTo : 0, above, ordered};
                    k = ReadRun<kNegative>(l, k, same, s, &down, &up, put, batch);
                    continue;
                }
            }
            if (k + 1 < to && left[k + 1] <= right) ReadOn<kNegative>(l, k, k + 1, to, keep);
            if (below) {
                down = Skip(left, down, downTo, at, false);
                if (down < downTo && left[down] <= right)
                    ReadOn<kNegative>(l, k, down, downTo, keep);
            }
            if (above) {
                up = Skip(left, up, from, at, true);
                if (up < from && left[up] <= right) ReadOn<kNegative>(l, k, up, from, keep);
            }
            ++k;
        }
    }
}

}  // namespace

// The sweep by strips. A box no taller than a strip reaches at most the next strip down, so that
// it touches only boxes of its own strip and of the two beside it. Each strip is read in order of
// left edge, with a cursor in each of the strips beside it. Of two boxes that touch, one starts
// within the other's width, and each pair is found once, by the box that starts first (or, where
// both start at once, by the one met first or the one in the strip above). The strips are first
// checked roomy, so that every read stops before kScan boxes, and each cursor passes a box once:
// O(N + P) after the sort. The crowded ones are left to the sweep, with the strips beside them.
// Where many boxes are crowded, the call goes back to Run having reported nothing.
// Columns are the same with each box's axes swapped: read "top" for "left" throughout.
bool Sweep::Strips(BoxList* lists[2], bool across, int shift, Report report, void* context) {
    const bool two = across && lists[1] != lists[0];
    const int axis = m_stripAxis;
    bool fit = lists[0]->SortStrips(shift, axis);
    if (two) fit = lists[1]->SortStrips(shift, axis) && fit;  // both sorted, for the next call
    if (!fit) return false;
    const uint32_t mine = static_cast<uint32_t>(lists[0]->Size());
    uint64_t widest = lists[0]->m_widest;
    if (across) widest = std::max(widest, lists[1]->m_widest);
    // Both lists in one order, theirs numbered past mine: a pair is of one of each.
    const Laid l = across ? Lay<true>(lists[0]->m_byStrip, &lists[1]->m_byStrip, mine, m_lines,
                                      m_index, m_stripFrom, m_strip)
                          : Lay<false>(lists[0]->m_byStrip, nullptr, 0, m_lines, m_index,
                                       m_stripFrom, m_strip);
    const size_t crowd = MarkStrips(l, widest, m_mark, m_stripWidest);
    // Where many of the boxes are crowded, the sweep takes them all, and the strips rest: the
    // sweep of the crowd costs a few times what the strips cost a box.
    if (kCrowdedOf * crowd > l.from[l.strips]) {
        m_stripsRest = kStripsRest;
        return false;
    }
    Batch batch(report, context);
    const auto keep = [&](uint32_t a, uint32_t b) VEXLET_INLINE_LAMBDA { batch.Keep(a, b); };
    const bool negative = lists[0]->m_negativeWidth || (across && lists[1]->m_negativeWidth);
    // The reads made for each case, so that none asks box by box whether it need test more.
    // Each pair as keep takes it, and as put writes it into a row of the batch (the place after
    // it, where it is kept; the same place otherwise), for the runs of boxes at one place.
    const auto read = [&](auto pair, auto put) {
        const uint8_t* mark = m_mark.data();
        if (crowd && negative) ReadStrips<true, true>(l, mark, !across, pair, put, batch);
        if (crowd && !negative) ReadStrips<true, false>(l, mark, !across, pair, put, batch);
        if (!crowd && negative) ReadStrips<false, true>(l, mark, !across, pair, put, batch);
        if (!crowd && !negative) ReadStrips<false, false>(l, mark, !across, pair, put, batch);
    };
    if (!across) {
        read([&](uint32_t p, uint32_t q)
                 VEXLET_INLINE_LAMBDA { keep(std::min(p, q), std::max(p, q)); },
             [](Pair* o, uint32_t p, uint32_t q) VEXLET_INLINE_LAMBDA {
                 *o = {std::min(p, q), std::max(p, q)};
                 return o + 1;
             });
    } else {
        // One of each list, and not itself where the same list is given twice.
        const auto kept = [mine, two](uint32_t p, uint32_t q, Pair* o) VEXLET_INLINE_LAMBDA {
            *o = {p < mine ? p : q, (p < mine ? q : p) - mine};
            return ((p < mine) != (q < mine)) & (two || o->a != o->b);
        };
        read(
            [&](uint32_t p, uint32_t q) VEXLET_INLINE_LAMBDA {
                Pair x;
                if (kept(p, q, &x)) keep(x.a, x.b);
            },
            [kept](Pair* o, uint32_t p, uint32_t q)
                VEXLET_INLINE_LAMBDA { return o + kept(p, q, o); });
    }
    if (crowd) {
        FillCrowd(l, m_mark.data(), lists, mine, two, {m_crowd, m_crowdIndex, m_crowdIn});
        const int theirs = two ? 1 : 0;
        CrowdReport r{&batch,
                      {m_crowdIndex[0].data(), m_crowdIndex[theirs].data()},
                      {m_crowdIn[0].data(), m_crowdIn[theirs].data()},
                      !across};
        BoxList* crowdLists[2] = {&m_crowd[0], &m_crowd[theirs]};
        SweepAlong(crowdLists, across, m_crowd[0].m_axis, KeepCrowded, &r);
    }
    batch.Hand();
    return true;
}

int Sweep::StripShift(BoxList* lists[2], bool across, int axis) {
    const int mine = lists[0]->m_stripShift[axis];
    if (!across) return mine;
    const int theirs = lists[1]->m_stripShift[axis];
    return mine && theirs ? std::max(mine, theirs) : 0;
}

// The plain sweep (see the header): first the count of the boxes that would read kScan boxes or
// more, so that a call that cannot serve has reported nothing; then each box against the boxes
// after it that start within its width, tested on all four edges (one of negative width reads
// none, and one after it of negative width touches only where its right edge reaches back).
bool Sweep::Narrow(BoxList& list, Report report, void* context) {
    list.SortLeft();
    const Swept* const s = list.m_byLeft[0].begin();
    const size_t n = list.Size();
    size_t wide = 0;
    for (size_t k = 0; k + kScan < n; ++k) wide += s[k + kScan].key <= s[k].right;
    if (wide > kWideMost) return false;
    Batch batch(report, context);
    const Swept* const last = s + n;
    size_t passed = 0, found = 0;  // boxes read that were no pair, and pairs
    for (const Swept* a = s; a != last; ++a) {
        const int64_t left = a->key, right = a->right, top = a->top, bottom = a->bottom;
        const Swept* b = a + 1;
        if (b == last || b->key > right) continue;  // as most boxes of a field
        // kScan boxes at a time, into a row of the batch (a wide box reads more).
        do {
            Pair* const row = batch.Room(kScan);
            Pair* o = row;
            const Swept* const end = last - b > static_cast<ptrdiff_t>(kScan) ? b + kScan : last;
            for (; b != end && b->key <= right; ++b) {
                if (b->top <= bottom && b->bottom >= top && b->right >= left)
                    *o++ = {std::min(a->index, b->index), std::max(a->index, b->index)};
                else
                    ++passed;
            }
            found += static_cast<size_t>(o - row);
            batch.Wrote(o);
        } while (b != last && b->key <= right);
    }
    batch.Hand();
    if (passed > kNarrowReads * n || found > kNarrowPairs * n)
        NarrowGivesWay();
    else
        m_narrowRests = kNarrowRest;
    return true;
}

Sweep::Choice Sweep::Choose(BoxList* lists[2], bool across, bool narrow) {
    // Strips across the other axis where they would be a quarter of the size or less, so that
    // boxes at about the size of the strips do not make them change at each call.
    int shift = StripShift(lists, across, m_stripAxis);
    const int other = 1 - m_stripAxis;
    const int shiftOther = StripShift(lists, across, other);
    if (shiftOther && (!shift || shiftOther + 1 < shift)) {
        m_stripAxis = other;
        shift = shiftOther;
    }
    const Strategy sweep = lists[0]->m_axis ? Strategy::kSweepY : Strategy::kSweepX;
    switch (m_forced) {
    case Strategy::kStrips:
    case Strategy::kColumns: {
        const int axis = m_forced == Strategy::kColumns ? 1 : 0;
        const int forcedShift = StripShift(lists, across, axis);
        if (!forcedShift) return {sweep, 0};
        m_stripAxis = axis;
        return {m_forced, forcedShift};
    }
    case Strategy::kSweepX:
    case Strategy::kSweepY: return {m_forced, 0};
    case Strategy::kNarrow: return {narrow && !across ? m_forced : sweep, 0};
    case Strategy::kNone: break;
    }
    if (narrow && !across) {
        if (m_narrowRest == 0) return {Strategy::kNarrow, 0};
        --m_narrowRest;
    }
    if (m_stripsRest > 0) {
        --m_stripsRest;
        return {sweep, 0};
    }
    if (shift) return {m_stripAxis ? Strategy::kColumns : Strategy::kStrips, shift};
    return {sweep, 0};
}

bool Sweep::Run(BoxList* lists[2], bool across, Report report, void* context) {
    try {
        const size_t n = lists[0]->Size() + (across ? lists[1]->Size() : 0);
        // Leaf values count boxes, in int32_t.
        if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
        Choice c = Choose(lists, across, true);
        if (c.strategy == Strategy::kNarrow) {
            if (Narrow(*lists[0], report, context)) {
                m_ran = Strategy::kNarrow;
                return true;
            }
            NarrowGivesWay();
            c = Choose(lists, across, false);
        }
        if (c.strategy == Strategy::kStrips || c.strategy == Strategy::kColumns) {
            if (Strips(lists, across, c.shift, report, context)) {
                m_ran = c.strategy;
                return true;
            }
            c.strategy = lists[0]->m_axis ? Strategy::kSweepY : Strategy::kSweepX;
        }
        const int axis = c.strategy == Strategy::kSweepY ? 1 : 0;
        SweepAlong(lists, across, axis, report, context);
        m_ran = c.strategy;
        return true;
    } catch (const std::bad_alloc&) {  // here or where the pairs go
        return false;
    }
}

// The sweep along axis (see the header): the boxes by left edge, each reading the boxes that
// start within its width, or, where it is wide, the active list of the wide boxes met, or the tree
// of them where that list is long.
void Sweep::SweepAlong(BoxList* lists[2], bool across, int axis, Report report, void* context) {
    if (across)
        SweepAs<true>(lists, axis, report, context);
    else
        SweepAs<false>(lists, axis, report, context);
}

template <bool across>
void Sweep::SweepAs(BoxList* lists[2], int axis, Report report, void* context) {
    const uint32_t mine = static_cast<uint32_t>(lists[0]->Size());
    const size_t n = mine + (across ? lists[1]->Size() : 0);
    lists[0]->SortX(axis);
    if (across && lists[1] != lists[0]) lists[1]->SortX(axis);
    const Swept* byLeft = lists[0]->m_byLeft[axis].begin();
    if (across) {
        Merge(lists[0]->m_byLeft[axis], lists[1]->m_byLeft[axis], mine, m_byLeft);
        byLeft = m_byLeft.data();
    }
    const Near nearX(n ? byLeft[n / 2].key : 0), nearY(n ? byLeft[n / 2].top : 0);
    // Exact near coordinates: every box of both lists within reach, none of negative size.
    bool nearIsExact = true;
    for (int l = 0; l < (across ? 2 : 1); ++l) {
        const BoxList::Bounds& b = lists[l]->m_bounds;
        if (lists[l]->Size() > 0)
            nearIsExact = nearIsExact && !b.inverted && nearX.Reaches(b.left) &&
                          nearX.Reaches(b.right) && nearY.Reaches(b.top) && nearY.Reaches(b.bottom);
    }
    NearLines(byLeft, n, nearX, nearY, nearIsExact, m_near);
    // In locals, which the reports cannot change: the reads keep them in registers.
    const int32_t* const nearLeft = m_near[0].data();
    const int32_t* const nearTop = m_near[1].data();
    const int32_t* const nearBottom = m_near[2].data();
    const auto box = [&](uint32_t i) -> const Box& {
        return i < mine ? lists[0]->m_boxes[i] : lists[1]->m_boxes[i - mine];
    };
    const bool same = across && lists[0] == lists[1];
    Batch batch(report, context);
    const auto keep = [&](uint32_t a, uint32_t b) VEXLET_INLINE_LAMBDA { batch.Keep(a, b); };
    // a met before b, b of bSide.
    const auto pair = [&](uint32_t a, uint32_t b, int bSide) VEXLET_INLINE_LAMBDA {
        if (!across) {
            keep(std::min(a, b), std::max(a, b));
        } else if (bSide == 1) {
            if (!same || a != b - mine) keep(a, b - mine);
        } else {
            if (!same || b != a - mine) keep(b, a - mine);
        }
    };
    // The same, written at o into a row of the batch: the place after it where it is kept.
    const auto put = [&](Pair* o, uint32_t a, uint32_t b, int bSide) VEXLET_INLINE_LAMBDA {
        if (!across) {
            *o = {std::min(a, b), std::max(a, b)};
            return o + 1;
        }
        *o = bSide == 1 ? Pair{a, b - mine} : Pair{b, a - mine};
        return o + (!same || o->a != o->b);
    };
    for (std::vector<Met>& a : m_active) a.clear();
    size_t cleaned[2] = {kScan, kScan};  // each list's length after its last clean-up
    bool placed = false;                 // the places by top edge worked out, this call
    bool inTree[2] = {false, false};     // the side's new boxes go into its tree
    size_t work = 0;
    const Swept* last = byLeft + n;
    for (const Swept* e = byLeft; e != last; ++e) {
        const uint32_t b = e->index;
        const int64_t left = e->key;
        const int side = across && b >= mine ? 1 : 0;
        const int other = across ? 1 - side : 0;
        std::vector<Met>& met = m_active[other];
        if (met.size() > kScan && met.size() >= 2 * cleaned[other]) {
            met.erase(std::remove_if(met.begin(), met.end(),
                                     [left](const Met& a) { return a.right < left; }),
                      met.end());
            cleaned[other] = std::max(met.size(), kScan);
        }
        if (met.size() <= kScan) {
            work += met.size();
            // Without a branch on each box: few are passed or touching, and a branch on
            // which ones would be mispredicted. The bounds in locals and the list through
            // pointers, so that the loop keeps them in registers.
            const int64_t top = e->top, bottom = e->bottom;
            Met* a = met.data();
            Met* end = a + met.size();
            Pair* o = batch.Room(met.size());
            while (a != end) {
                const bool passed = a->right < left;
                const bool inY = (a->top <= bottom) & (a->bottom >= top);
                if (!(passed | inY)) {
                    ++a;
                    continue;
                }
                if (passed) {  // it leaves the list
                    *a = *--end;
                    continue;
                }
                if (!((a->inverted | e->inverted) && Apart(box(a->box), box(b))))
                    o = put(o, a->box, b, side);
                ++a;
            }
            batch.Wrote(o);
            met.resize(static_cast<size_t>(end - met.data()));
        } else {
            work += kTreeWork;
            if (!placed) {
                PlaceByTop(lists, across, axis);
                placed = true;
            }
            MaxTree& tree = m_trees[other];
            if (!inTree[other]) {  // the boxes of the list that the tree has not had yet
                for (const Met& a : met)
                    if (!m_entered[a.box]) {
                        tree.Set(m_places[a.box].leaf,
                                 static_cast<int32_t>(m_places[a.box].topsAbove));
                        m_entered[a.box] = 1;
                    }
                inTree[other] = true;
            }
            // Every box in the tree that overlaps b in y: touching, or passed in x for good.
            const Place p = m_places[b];
            tree.Above(p.topsAbove, static_cast<int32_t>(p.topFrom), [&](size_t leaf) {
                const Met& a = m_atLeaf[leaf];
                if (a.right < left)
                    tree.Unset(leaf);
                else if (!((a.inverted | e->inverted) && Apart(box(a.box), box(b))))
                    pair(a.box, b, side);
            });
        }
        // The boxes that start within b's width: read from the sorted boxes themselves when
        // there are fewer than kScan of them; b is wide otherwise, and goes into the active
        // list, where each box that starts later finds it.
        if (last - e <= static_cast<ptrdiff_t>(kScan) || e[kScan].key > e->right) {
            // Four boxes at a time by near coordinates, which pass few but the touching ones;
            // where they are not exact, those are tested on their whole coordinates.
            const size_t k = static_cast<size_t>(e - byLeft);
            const int32_t right = nearX(e->right);
            // Where the boxes lie apart, as in a row, the next one starts past b already.
            if (nearLeft[k + 1] > right) continue;
            uint32_t hits[kScan];
            const Lines lines{nearLeft, nearTop, nearBottom};
            const Read r = nearIsExact ? ReadWithin(lines, k, right, hits)
                                       : ReadFrom(lines, k + 1, std::min(n, k + kScan), right,
                                                  nearTop[k], nearBottom[k], hits);
            Pair* o = batch.Room(r.hits);
            for (const uint32_t* h = hits; h != hits + r.hits; ++h) {
                const Swept& g = byLeft[*h];
                const uint32_t c = g.index;
                const int cSide = across && c >= mine ? 1 : 0;
                if ((!across || cSide != side) &&
                    (nearIsExact ||
                     (g.key <= e->right && g.top <= e->bottom && g.bottom >= e->top &&
                      !((g.inverted | e->inverted) && Apart(box(b), box(c))))))
                    o = put(o, b, c, cSide);
            }
            batch.Wrote(o);
            work += r.read;
            continue;
        }
        const int own = across ? side : 0;
        std::vector<Met>& list = m_active[own];
        list.push_back({e->top, e->bottom, e->right, b, e->inverted});
        // The tree takes new boxes while the list is long, and stops once it is short again.
        if (inTree[own] && list.size() <= kScan / 2) inTree[own] = false;
        if (inTree[own]) {
            m_trees[own].Set(m_places[b].leaf, static_cast<int32_t>(m_places[b].topsAbove));
            m_entered[b] = 1;
        }
    }
    lists[0]->Chose(axis, work);
    batch.Hand();
}

}  // namespace vexlet_broadphase
