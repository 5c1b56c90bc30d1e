// The sweep of the broad phase: the orders merged, each box's place by top and bottom edge, then
// the boxes met by left edge against the tree of those met before.
#include "broadphase.h"

#include <algorithm>
#include <limits>
#include <new>

namespace vexlet_broadphase {

namespace {

// A box's edges as the sweep orders them: a box of negative size spans the same place as the box
// of its corners, and is tested exactly when found.
int64_t Low(int64_t a, int64_t b) { return std::min(a, b); }
int64_t High(int64_t a, int64_t b) { return std::max(a, b); }
bool Inverted(const Box& b) { return b.right < b.left || b.bottom < b.top; }

// Two orders merged into one, the second's indices shifted past the first's.
void Merge(const KeptOrder& a, const KeptOrder& b, uint32_t shift, std::vector<Keyed>& out) {
    out.resize(a.size() + b.size());
    const Keyed *p = a.begin(), *q = b.begin();
    Keyed* o = out.data();
    while (p != a.end() && q != b.end()) {
        if (ByKey(*q, *p)) {
            *o++ = {q->key, q->index + shift};
            ++q;
        } else {
            *o++ = *p++;
        }
    }
    o = std::copy(p, a.end(), o);
    for (; q != b.end(); ++q) *o++ = {q->key, q->index + shift};
}

}  // namespace

void BoxList::Sort() {
    const Box* b = m_boxes.data();
    const size_t n = m_boxes.size();
    m_orders[kByLeft].Sort(n, [b](uint32_t i) { return Low(b[i].left, b[i].right); });
    m_orders[kByTop].Sort(n, [b](uint32_t i) { return Low(b[i].top, b[i].bottom); });
    m_orders[kByBottom].Sort(n, [b](uint32_t i) { return High(b[i].top, b[i].bottom); });
}

bool Sweep::Pairs(BoxList& list, Report report, void* context) {
    BoxList* lists[2] = {&list, &list};
    return Run(lists, false, report, context);
}

bool Sweep::Pairs(BoxList& mine, BoxList& theirs, Report report, void* context) {
    BoxList* lists[2] = {&mine, &theirs};
    return Run(lists, true, report, context);
}

bool Sweep::Run(BoxList* lists[2], bool across, Report report, void* context) {
    try {
        const uint32_t mine = static_cast<uint32_t>(lists[0]->Size());
        const size_t n = mine + (across ? lists[1]->Size() : 0);
        // Leaf values count boxes, in int32_t.
        if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
        lists[0]->Sort();
        if (across && lists[1] != lists[0]) lists[1]->Sort();
        const Keyed* order[BoxList::kOrders];
        for (int k = 0; k < BoxList::kOrders; ++k) {
            if (!across) {
                order[k] = lists[0]->m_orders[k].begin();
                continue;
            }
            Merge(lists[0]->m_orders[k], lists[1]->m_orders[k], mine, m_merged[k]);
            order[k] = m_merged[k].data();
        }
        const auto box = [&](uint32_t i) -> const Box& {
            return i < mine ? lists[0]->m_boxes[i] : lists[1]->m_boxes[i - mine];
        };

        // Places by top edge, equal tops side by side: a box's leaf, and where its top's run
        // starts. Then, through the bottoms in order, how many tops lie at or above each bottom.
        m_places.resize(n);
        m_atLeaf.resize(n);
        const Keyed* byTop = order[BoxList::kByTop];
        uint32_t from = 0;
        for (uint32_t k = 0; k < n; ++k) {
            if (k > 0 && byTop[k].key != byTop[k - 1].key) from = k;
            m_places[byTop[k].index].leaf = k;
            m_places[byTop[k].index].topFrom = from;
            m_atLeaf[k] = byTop[k].index;
        }
        uint32_t above = 0;
        for (const Keyed* b = order[BoxList::kByBottom]; b != order[BoxList::kByBottom] + n; ++b) {
            while (above < n && byTop[above].key <= b->key) ++above;
            m_places[b->index].topsAbove = above;
        }

        for (int side = 0; side < (across ? 2 : 1); ++side) m_trees[side].Reset(n);
        const bool same = across && lists[0] == lists[1];
        const Keyed* byLeft = order[BoxList::kByLeft];
        for (const Keyed* e = byLeft; e != byLeft + n; ++e) {
            const uint32_t b = e->index;
            const int side = across && b >= mine ? 1 : 0;
            MaxTree& met = m_trees[across ? 1 - side : 0];
            const Place p = m_places[b];
            const Box& bb = box(b);
            const int64_t left = e->key;
            // Every box met so far that overlaps b in y: touching, or passed in x for good.
            met.Above(p.topsAbove, static_cast<int32_t>(p.topFrom), [&](size_t leaf) {
                const uint32_t a = m_atLeaf[leaf];
                const Box& ab = box(a);
                if (High(ab.left, ab.right) < left) {
                    met.Unset(leaf);
                    return;
                }
                if ((Inverted(ab) || Inverted(bb)) && Apart(ab, bb)) return;
                if (!across) {
                    report(context, std::min(a, b), std::max(a, b));
                } else if (side == 1) {
                    if (!same || a != b - mine) report(context, a, b - mine);
                } else {
                    if (!same || b != a - mine) report(context, b, a - mine);
                }
            });
            m_trees[across ? side : 0].Set(p.leaf, static_cast<int32_t>(p.topsAbove));
        }
        return true;
    } catch (...) {  // out of memory, here or where the pairs go
        return false;
    }
}

}  // namespace vexlet_broadphase
