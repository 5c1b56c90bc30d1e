// The broad phase of collisions: every pair of touching boxes among thousands, by a sweep along x
// over the boxes kept sorted from the last call, with a tree of the boxes met so far ordered by
// top edge. Plain numbers only, no SDL, so that tests and fuzzers drive it alone.
//
// Cost, in any layout: O((N + P) log N) for N boxes and P touching pairs. The four sorts (by left,
// top and bottom edge, from the last call's orders) take O(N log N) at worst and about O(N) when
// the boxes moved little. The sweep meets the boxes by left edge; each box asks the tree for the
// boxes met before it whose top is not below its bottom and whose bottom is not above its top
// (all those overlap it in y), which costs O(log N) per box found; a box found is either touching
// (a pair) or already passed in x, in which case it leaves the tree for good: each box leaves once.
// Every query also pays O(log N) for the path to its end. So at most O(log N) per box and per pair,
// whatever the positions, sizes and spread: no statistics of the boxes are involved.
//
// Coordinates are whole 64-bit numbers and are only compared, never subtracted: nothing overflows
// at the ends of the range.
#ifndef VEXLET_BROADPHASE_H
#define VEXLET_BROADPHASE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kept_order.h"
#include "max_tree.h"

namespace vexlet_broadphase {

// A closed rectangle: boxes that overlap or share an edge touch, as in SpriteHit. A box of
// negative size (right < left or bottom < top) touches what the same formula says it touches.
struct Box {
    int64_t left, top, right, bottom;
};

inline bool Apart(const Box& a, const Box& b) {
    return a.top > b.bottom || a.bottom < b.top || a.right < b.left || a.left > b.right;
}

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
        for (KeptOrder& o : m_orders) o.Renumber(to);
    }
    // Forgets the boxes and the orders.
    void Clear() {
        m_boxes.clear();
        for (KeptOrder& o : m_orders) o.Clear();
    }

private:
    friend class Sweep;
    enum { kByLeft, kByTop, kByBottom, kOrders };
    void Sort();
    std::vector<Box> m_boxes;
    KeptOrder m_orders[kOrders];
};

// Reports each pair found; a and b are indices of boxes.
using Report = void (*)(void* context, uint32_t a, uint32_t b);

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

private:
    // Where a box stands in the sweep: its leaf (its place by top edge), the first leaf of its top
    // edge, and the number of tops not below its bottom.
    struct Place {
        uint32_t leaf, topFrom, topsAbove;
    };
    bool Run(BoxList* lists[2], bool across, Report report, void* context);
    std::vector<Keyed> m_merged[BoxList::kOrders];
    std::vector<Place> m_places;
    std::vector<uint32_t> m_atLeaf;  // the box at each leaf
    std::vector<uint8_t> m_side;     // of each box: 0 mine, 1 theirs
    MaxTree m_trees[2];              // of the boxes met, one for each side
};

}  // namespace vexlet_broadphase

#endif
