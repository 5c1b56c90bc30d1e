// The sweep of the broad phase: the boxes met by left edge against the active list, or, where that
// grows long, against the tree of the boxes met.
#include "broadphase.h"

#include <algorithm>
#include <limits>

namespace vexlet_broadphase {

namespace {

// A box's edges as the sweep orders them: a box of negative size spans the same place as the box
// of its corners, and is tested exactly when found.
int64_t Low(int64_t a, int64_t b) { return std::min(a, b); }
int64_t High(int64_t a, int64_t b) { return std::max(a, b); }
bool Inverted(const Box& b) { return b.right < b.left || b.bottom < b.top; }

// The box as a sweep along the axis sees it: along y, with x and y swapped.
Box Along(const Box& b, int axis) { return axis ? Box{b.top, b.left, b.bottom, b.right} : b; }

// A sweep that reads more than this many boxes for each box met tries the other axis, and keeps
// to it unless it costs more than kWorseBy times as much: a change of axis costs a full sort.
constexpr size_t kWorkPerBox = 24;
constexpr size_t kWorseBy = 2;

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

}  // namespace

void BoxList::SortX(int axis) {
    const Box* b = m_boxes.data();
    m_byLeft[axis].Sort(
        m_boxes.size(),
        [b, axis](Swept& s) {
            const Box x = Along(b[s.index], axis);
            s.key = Low(x.left, x.right);
            s.right = High(x.left, x.right);
            s.top = Low(x.top, x.bottom);
            s.bottom = High(x.top, x.bottom);
            s.inverted = Inverted(x);
        },
        [b](uint32_t i) { return &b[i]; });
}

void BoxList::SortY(int axis) {
    const Box* b = m_boxes.data();
    const size_t n = m_boxes.size();
    m_inY[axis][kByTop].Sort(
        n,
        [b, axis](Keyed& k) {
            const Box x = Along(b[k.index], axis);
            k.key = Low(x.top, x.bottom);
        },
        [b](uint32_t i) { return &b[i]; });
    m_inY[axis][kByBottom].Sort(
        n,
        [b, axis](Keyed& k) {
            const Box x = Along(b[k.index], axis);
            k.key = High(x.top, x.bottom);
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
        m_atLeaf[k] = {byTop[k].key, High(b.top, b.bottom), High(b.left, b.right), i, Inverted(b)};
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

bool Sweep::Run(BoxList* lists[2], bool across, Report report, void* context) {
    try {
        const uint32_t mine = static_cast<uint32_t>(lists[0]->Size());
        const size_t n = mine + (across ? lists[1]->Size() : 0);
        // Leaf values count boxes, in int32_t.
        if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
        const int axis = lists[0]->m_axis;
        lists[0]->SortX(axis);
        if (across && lists[1] != lists[0]) lists[1]->SortX(axis);
        const BoxList::Swept* byLeft = lists[0]->m_byLeft[axis].begin();
        if (across) {
            Merge(lists[0]->m_byLeft[axis], lists[1]->m_byLeft[axis], mine, m_byLeft);
            byLeft = m_byLeft.data();
        }
        const auto box = [&](uint32_t i) -> const Box& {
            return i < mine ? lists[0]->m_boxes[i] : lists[1]->m_boxes[i - mine];
        };
        const bool same = across && lists[0] == lists[1];
        Pair batch[kBatch];
        size_t batched = 0;
        const auto keep = [&](uint32_t a, uint32_t b) {
            batch[batched++] = {a, b};
            if (batched == kBatch) {
                batched = 0;  // first: the report may throw
                report(context, batch, kBatch);
            }
        };
        // a met before b, b of bSide.
        const auto pair = [&](uint32_t a, uint32_t b, int bSide) {
            if (!across) {
                keep(std::min(a, b), std::max(a, b));
            } else if (bSide == 1) {
                if (!same || a != b - mine) keep(a, b - mine);
            } else {
                if (!same || b != a - mine) keep(b, a - mine);
            }
        };
        for (std::vector<Met>& a : m_active) a.clear();
        size_t cleaned[2] = {kScan, kScan};  // each list's length after its last clean-up
        bool placed = false;                 // the places by top edge worked out, this call
        bool inTree[2] = {false, false};     // the side's new boxes go into its tree
        size_t work = 0;
        const BoxList::Swept* last = byLeft + n;
        for (const BoxList::Swept* e = byLeft; e != last; ++e) {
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
                        pair(a->box, b, side);
                    ++a;
                }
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
                const int64_t top = e->top, bottom = e->bottom, right = e->right;
                const auto meet = [&](const BoxList::Swept* f) {
                    // Both tests counted, not branched on: a box far off in y is as likely
                    // above as below, and a branch on either would be mispredicted half the time.
                    const int inY = (f->top <= bottom) + (f->bottom >= top);
                    if (inY == 2) {
                        const uint32_t c = f->index;
                        const int cSide = across && c >= mine ? 1 : 0;
                        if ((!across || cSide != side) &&
                            !((f->inverted | e->inverted) && Apart(box(b), box(c))))
                            pair(b, c, cSide);
                    }
                };
                const BoxList::Swept* f = e + 1;
                if (last - e > static_cast<ptrdiff_t>(kScan)) {  // the box kScan on stops it
                    for (; f->key <= right; ++f) meet(f);
                } else {
                    for (; f != last && f->key <= right; ++f) meet(f);
                }
                work += static_cast<size_t>(f - e - 1);  // counted here: work is not a register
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
        report(context, batch, batched);
        return true;
    } catch (...) {  // out of memory, here or where the pairs go
        return false;
    }
}

}  // namespace vexlet_broadphase
