// The broad phase of collisions: every pair of touching boxes among thousands, by a sweep along x
// (or y, whichever cost less the last time) over the boxes kept sorted from the last call, with a
// tree of the boxes met so far ordered across the sweep where the boxes met at once are many.
// Plain numbers only, no SDL, so that tests and fuzzers drive it alone.
//
// The folder group/ owns the broad phase and the group's structures (kept orders, the max tree,
// live slots, links, membership); it includes base/, and group_membership.h alone the sprite's
// Vexlet.h (docs/hacking.md).
//
// Cost, in any layout: O((N + P) log N) for N boxes and P touching pairs. The sorts (by left edge,
// and by top and bottom edge when the tree is needed, each from the last call's order) take O(N):
// an insertion sort when the boxes moved little, a radix sort otherwise. The sweep meets the boxes
// by left edge. A box that fewer than kScan boxes start within the width of reads those boxes
// straight from the sorted order, and is done: O(1) per box, with no list to keep. A wider box goes
// into an active list of the wide boxes met, where every box that starts later finds it; a wide box
// leaves the list when a scan finds the sweep past its right edge, or when the list, grown to twice
// its size at the last clean-up, is cleaned up (amortised O(1) per box). While that list is short
// (at most kScan boxes), the entering box reads it whole: O(1) per box. When it is longer, the box
// asks the tree instead, which holds the wide boxes met since the list first grew long, ordered by
// top edge: every box found there overlaps it in y and is either touching (a pair) or passed in x,
// in which case it leaves the tree for good; each costs O(log N), and each query O(log N) more.
// Each box enters the tree once and leaves it at most once. So at most O(log N) per box and per
// pair, whatever the positions, sizes and spread. Each pair is found once: by the read of the box
// met first when that one is narrow, or in the list or tree when it is wide. The choice between the
// two counts boxes in the sorted order (is the box kScan places on still within this one's
// width?), so that no statistics of the boxes are involved. (Along y, read "top" for "left"
// throughout; the choice of axis changes only the constant.)
//
// Within one list, a call tries the plain sweep first (Sweep::Narrow): the boxes by left edge,
// each reading the boxes after it that start within its width, on the whole numbers, and nothing
// else made. It serves where at most kWideMost boxes reach past the kScan boxes that start after
// them, counted before it reads: O(kScan N + kWideMost N + P). Small and sparse groups cost it
// least, where the strips' lines and marks cost more than the reads they save.
//
// Where every box lies within 32 bits, as in nearly every game, a call tries strips next
// (Sweep::Strips): the boxes sorted by strip, as high as the tallest box (rounded up to a power of
// 2), and by left edge within a strip, from the last call's order. A box touches only boxes of its
// own strip and the two beside it, and in a field a strip holds few of the boxes that start within
// a box's width, where the sweep along x reads them all: for 100 000 boxes of 32 pixels, 1 % of
// them touching, about 16 lie within its width, and fewer than one in a hundred of those in the
// three strips. Where the boxes are far taller than wide (walls, a column beside one tall box),
// strips as tall as the tallest would hold a whole field each: the strips then go across x, as
// columns as wide as the widest box, read by top edge. A strip is read only where no kScan boxes
// running in it start within the width of the widest box of that strip and the two beside it, so
// that every read stops before kScan boxes: the strips cost O(N + P) after the sort. A strip more
// crowded than that (a pile of boxes, one box as wide as the rest) is not read: its boxes and
// those of the strips beside it go to the sweep above, which keeps the pairs that have a box in
// the crowded strip (O((C + P) log C) for the C boxes it takes), so that a pile costs where it is,
// not in the whole field. Where many of the boxes (one in eight) are in or beside crowded strips,
// the sweep takes them all, and so it does for the next kStripsRest calls. The bound above holds
// for every call.
//
// Coordinates are whole 64-bit numbers, compared as they are everywhere but in the read within a
// box's width: that one compares four boxes at a time by 32-bit near coordinates, offsets from one
// box of the call held within 32 bits, which keep the boxes' order; where a box lies out of their
// reach or is of negative size, what they show touching is tested again on the whole numbers.
// Nothing overflows at the ends of the range.
#ifndef VEXLET_BROADPHASE_H
#define VEXLET_BROADPHASE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/world_rect.h"
#include "group/kept_order.h"
#include "group/max_tree.h"

namespace vexlet_broadphase {

// A box: the world rectangle (see world_rect.h for how one of negative size touches). So two
// boxes of negative width never touch, nor two of negative height. Along x, a box of negative
// width reads no box after it (along y, read height), so that a pile of them costs what a row
// does; in the strips a box of negative height goes by its bottom edge.
using Box = vexlet_geometry::Rect;
using vexlet_geometry::Apart;

// A box as the sweep meets it, by left edge, with the rest of its place.
struct Swept {
    int64_t key;  // the left edge
    uint32_t index;
    uint32_t inverted;  // of negative size: tested on the whole formula when found
    int64_t right, top, bottom;
};

// A box in the strips, where all its edges are within 32 bits: the key is its strip's number
// times 2^32, plus its left edge less INT32_MIN.
struct Stripped {
    int64_t key;
    uint32_t index;
    int32_t right, top, bottom;
};

// The most boxes a box reads from a sorted order, and the longest active list read whole.
constexpr size_t kScan = 64;

// A list of boxes that the caller fills, with the orders the sweep sorted it in last time.
class BoxList {
public:
    // Resizes the list, keeping the boxes below n; may throw std::bad_alloc.
    void Resize(size_t n) { m_boxes.resize(n); }
    Box& operator[](size_t i) { return m_boxes[i]; }
    size_t Size() const { return m_boxes.size(); }
    // The list closed up: box i is now box to(i), or gone where to(i) is negative. Keeps the
    // orders, so that the next sweep still starts from nearly sorted.
    template <typename To>
    void Renumber(To to) {
        for (int axis = 0; axis < kAxes; ++axis) {
            m_byLeft[axis].Renumber(to);
            for (KeptOrder<Keyed>& o : m_inY[axis]) o.Renumber(to);
        }
        m_byStrip.Renumber(to);
    }

private:
    friend class Sweep;
    enum { kByTop, kByBottom, kOrdersInY };
    // The sweep goes along x (axis 0) or, with the box's axes swapped, along y (axis 1): the
    // sweep reads below "left" and "top" as the edges across and along the axis it goes.
    static constexpr int kAxes = 2;
    void SortX(int axis);
    // The order by left edge alone, for Sweep::Narrow: none of what SortX meets besides.
    void SortLeft();
    void SortY(int axis);
    // Sorts the boxes by strip, of height 2^shift by top edge, then by left edge, into m_byStrip
    // (with the box's axes swapped for axis 1: columns of width 2^shift, by left edge, then by
    // top edge); false where some box does not fit the strips (see Sweep::Strips).
    bool SortStrips(int shift, int axis);
    // After a sweep along axis that cost work (boxes read and trees asked, beyond the pairs):
    // the next sweep goes along the other axis when this one cost much and the other one cost
    // less when last tried, or was never tried. Either axis keeps the bound; the cheaper one is
    // kept from call to call.
    void Chose(int axis, size_t work);
    std::vector<Box> m_boxes;
    // What the last SortX met: the lowest and highest edges along and across, whether any box was
    // of negative size, and the height of the tallest box and the width of the widest (in y and x,
    // whichever the axis).
    struct Bounds {
        int64_t left, right, top, bottom;
        bool inverted;
        uint64_t tallest, widest;
    } m_bounds{};
    KeptOrder<Stripped> m_byStrip;  // kept from call to call, as the orders by left edge are
    // What a sort met that decides the strips: whether any edge lay out of 32 bits, the height of
    // the tallest box and the width of the widest.
    struct Extent {
        bool outside;
        uint64_t tallest, widest;
    };
    // The height of strips across y (axis 0) and the width of strips across x (axis 1) that the
    // next call may try, as powers of 2: 0 where they cannot serve.
    void ChoseStrips(const Extent& e);
    int m_stripShift[kAxes] = {0, 0};
    uint64_t m_widest = 0;         // the widest box along the strips, at the last SortStrips
    bool m_negativeWidth = false;  // whether a box was of negative width along the strips, then
    KeptOrder<Swept> m_byLeft[kAxes];
    KeptOrder<Keyed> m_inY[kAxes][kOrdersInY];
    int m_axis = 0;
    size_t m_work[kAxes] = {0, 0};
    bool m_tried[kAxes] = {false, false};
};

// A pair found: indices of boxes.
struct Pair {
    uint32_t a, b;
};
// Takes the pairs found, some at a time.
using Report = void (*)(void* context, const Pair* pairs, size_t count);

// The ways a call may find its pairs: by strips across y, by strips across x (columns), or by the
// sweep along x or along y.
enum class Strategy : uint8_t { kNone, kStrips, kColumns, kSweepX, kSweepY, kNarrow };
// Every choice a test can force, the call's own (kNone) first: the tests and the fuzzer go
// through this list, so that a new strategy is tested against the double loop where it is named.
inline constexpr Strategy kStrategies[] = {Strategy::kNone,   Strategy::kStrips, Strategy::kColumns,
                                           Strategy::kSweepX, Strategy::kSweepY, Strategy::kNarrow};

// The scratch of the sweep, kept from call to call, so that a sweep of a list whose size is
// steady allocates nothing. Both calls return false when memory runs out, after reporting some of
// the pairs or none.
class Sweep {
public:
    // Every touching pair of the list, once, as (a, b) with a < b.
    bool Pairs(BoxList& list, Report report, void* context);
    // Every touching pair (a of mine, b of theirs), once. The same list may be given twice: each
    // box is then paired with each other one that it touches, both ways, but not with itself.
    bool Pairs(BoxList& mine, BoxList& theirs, Report report, void* context);
    // For tests: the strategy every call takes where it can serve, in place of the call's own
    // choice (kNone gives the choice back); strips that cannot serve, as where a box lies out of
    // 32 bits, give the sweep. And the strategy that found the last call's pairs.
    void Force(Strategy s) { m_forced = s; }
    Strategy Ran() const { return m_ran; }

private:
    // Where a box stands in the tree: its leaf (its place by top edge), the first leaf of its top
    // edge, and the number of tops not below its bottom.
    struct Place {
        uint32_t leaf, topFrom, topsAbove;
    };
    // A box in the active list or at a leaf of the tree: what a box that finds it reads.
    struct Met {
        int64_t top, bottom, right;
        uint32_t box;
        uint32_t inverted;
    };
    // The work of a question to the tree, counted as boxes read.
    static constexpr size_t kTreeWork = 64;
    // The chooser: strips where the boxes fit them and were not too crowded lately, the sweep
    // along the axis that cost less otherwise; and the strips' size, where it is strips.
    struct Choice {
        Strategy strategy;
        int shift;
    };
    Choice Choose(BoxList* lists[2], bool across, bool narrow);
    bool Run(BoxList* lists[2], bool across, Report report, void* context);
    void SweepAlong(BoxList* lists[2], bool across, int axis, Report report, void* context);
    // The same for one case, so that the pairs' reads and writes do not ask which, pair by pair.
    template <bool across>
    void SweepAs(BoxList* lists[2], int axis, Report report, void* context);
    Strategy m_forced = Strategy::kNone;
    Strategy m_ran = Strategy::kNone;
    // The sweep by strips across m_stripAxis, where every box is within 32 bits and no taller
    // than a strip (of height 2^shift; no wider, for columns), with the crowded strips and those
    // beside them swept: false, having reported nothing, where some box does not fit them or many
    // boxes are crowded; Run then sweeps them all.
    bool Strips(BoxList* lists[2], bool across, int shift, Report report, void* context);
    // The strips' size for axis that every list fits, or 0.
    static int StripShift(BoxList* lists[2], bool across, int axis);
    // Calls to go without trying the strips, after many boxes were found crowded.
    static constexpr unsigned kStripsRest = 32;
    unsigned m_stripsRest = 0;
    // The plain sweep along x (Strategy::kNarrow), for one list: false, having reported nothing,
    // where more than kWideMost boxes would each read kScan boxes or more. Otherwise each box reads
    // the boxes after it that start within its width, from the order by left edge, on the whole
    // numbers: O(kScan N + kWideMost N + P) after the sort, with none of the other strategies'
    // lines, lists and marks to make. It serves where boxes read few, as in most small groups;
    // where they read more than kNarrowReads each on average that are no pair, where the pairs
    // outnumber the boxes kNarrowPairs times (boxes piled up at a few places, which the strips
    // read as one), or where it could not serve, the next calls go the other ways: kNarrowRest of
    // them, twice as many each time it gives way again, up to kNarrowRestMost, so that a layout
    // it never serves seldom pays for the try (a sort by left edge from an order long out of
    // date).
    bool Narrow(BoxList& list, Report report, void* context);
    static constexpr size_t kWideMost = 16;
    static constexpr size_t kNarrowReads = 4;
    static constexpr size_t kNarrowPairs = 16;
    static constexpr unsigned kNarrowRest = 32;
    static constexpr unsigned kNarrowRestMost = 1024;
    void NarrowGivesWay() {
        m_narrowRest = m_narrowRests;
        m_narrowRests = m_narrowRests < kNarrowRestMost ? 2 * m_narrowRests : kNarrowRestMost;
    }
    unsigned m_narrowRest = 0;             // calls left to go the other ways
    unsigned m_narrowRests = kNarrowRest;  // how many the next time it gives way
    // Strips across y, or across x (axis 1) where the boxes are far taller than wide, as walls
    // are: strips as tall as a wall would hold every box that starts within a box's width.
    int m_stripAxis = 0;
    // The strips' marks (roomy, crowded, beside a crowded one), and the boxes not roomy as lists
    // of their own for the sweep, with each one's index in its own list and whether it is
    // crowded.
    std::vector<uint8_t> m_mark;
    std::vector<uint64_t> m_stripWidest;  // each strip's widest box, where asked for
    BoxList m_crowd[2];
    std::vector<uint32_t> m_crowdIndex[2];
    std::vector<uint8_t> m_crowdIn[2];
    // The boxes by strips: their lines (left, top, bottom and right edges, and indices), where
    // each strip starts, and its number.
    std::vector<int32_t> m_lines[4];
    std::vector<uint32_t> m_index;
    std::vector<uint32_t> m_stripFrom;
    std::vector<int64_t> m_strip;
    void PlaceByTop(BoxList* lists[2], bool across, int axis);
    std::vector<Swept> m_byLeft;  // both lists' boxes, merged
    std::vector<Keyed> m_inY[BoxList::kOrdersInY];
    std::vector<Met> m_active[2];  // one for each side
    std::vector<Place> m_places;
    std::vector<Met> m_atLeaf;
    std::vector<uint8_t> m_entered;  // of each box: whether it went into its side's tree
    MaxTree m_trees[2];              // one for each side
    // The boxes in the order met, by 32-bit near coordinates: left, top and bottom edges each
    // side by side, for the reads within a box's width, four boxes at a time.
    std::vector<int32_t> m_near[3];
};

}  // namespace vexlet_broadphase

#endif
