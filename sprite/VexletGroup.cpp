#include "VexletGroup.h"

#include <algorithm>
#include <climits>
#include <new>

#include "frame_rect.h"

// One group a sprite is in, in the list that the sprite keeps, with the sprite's slot there.
struct Vexlet::GroupLink {
    VexletGroup* group;
    GroupLink* next;
    size_t slot;
};

namespace {

// The rule of SpriteHit: rectangles that overlap or share an edge touch. Without branches: among
// the x-neighbours of a sweep, above and below are a coin toss that would be mispredicted.
template <typename Box>
bool Apart(const Box& a, const Box& b) {
    return (a.top > b.bottom) | (a.bottom < b.top) | (a.right < b.left) | (a.left > b.right);
}

// The sweep's order: by band (all in band 0 unless banded), then by left edge.
template <typename Box>
bool Before(const Box& a, const Box& b) {
    return a.band < b.band || (a.band == b.band && a.left < b.left);
}

}  // namespace

// Takes the link to group out of the sprite's list; null when the sprite is not in the group.
Vexlet::GroupLink* VexletGroup::Unlink(Vexlet::GroupLink** list, const VexletGroup* group) {
    for (; *list; list = &(*list)->next)
        if ((*list)->group == group) {
            Vexlet::GroupLink* link = *list;
            *list = link->next;
            return link;
        }
    return nullptr;
}

VexletGroup::VexletGroup() = default;

VexletGroup::~VexletGroup() { Clear(); }

void VexletGroup::Add(Vexlet* sprite) {
    if (!sprite) return;
    for (const Vexlet::GroupLink* l = sprite->m_Groups; l; l = l->next)
        if (l->group == this) return;
    auto* link = new (std::nothrow) Vexlet::GroupLink{this, sprite->m_Groups, m_slots.size()};
    if (!link) return;
    const size_t size = m_slots.size();
    try {
        m_slots.push_back({sprite, link});
        for (std::vector<int>& order : m_order) order.push_back(static_cast<int>(size));
    } catch (...) {  // out of memory: the group stays as it was
        m_slots.resize(size);
        for (std::vector<int>& order : m_order) order.resize(size);
        delete link;
        return;
    }
    sprite->m_Groups = link;
}

void VexletGroup::Remove(Vexlet* sprite) {
    if (!sprite) return;
    if (Vexlet::GroupLink* link = Unlink(&sprite->m_Groups, this)) Forget(link);
}

void VexletGroup::LeaveAll(Vexlet* sprite) {
    while (Vexlet::GroupLink* link = sprite->m_Groups) {
        sprite->m_Groups = link->next;
        link->group->Forget(link);
    }
}

// The slot is emptied at once and the lists are closed up later, all together, so that each
// sprite leaves in constant time however many go.
void VexletGroup::Forget(Vexlet::GroupLink* link) {
    m_slots[link->slot] = {nullptr, nullptr};
    ++m_empty;
    delete link;
    if (m_empty * 2 > m_slots.size()) CloseUp();
}

// Drops the empty slots, keeping the order of Add and the last sorted orders of the others. Needs
// no memory: the new slots are worked out in the links first, then the lists close up in place.
void VexletGroup::CloseUp() const {
    if (m_empty == 0) return;
    size_t next = 0;
    for (const Slot& s : m_slots)
        if (s.sprite) s.link->slot = next++;
    for (std::vector<int>& order : m_order) {
        size_t kept = 0;
        for (const int old : order)
            if (const Slot& s = m_slots[static_cast<size_t>(old)]; s.sprite)
                order[kept++] = static_cast<int>(s.link->slot);
        order.resize(kept);
    }
    for (const Slot& s : m_slots)
        if (s.sprite) m_slots[s.link->slot] = s;
    m_slots.resize(next);
    m_empty = 0;
}

void VexletGroup::Clear() {
    for (const Slot& s : m_slots)
        if (s.sprite) delete Unlink(&s.sprite->m_Groups, this);
    m_slots.clear();
    for (std::vector<int>& order : m_order) order.clear();
    m_empty = 0;
}

int VexletGroup::Size() const { return static_cast<int>(m_slots.size() - m_empty); }

Vexlet* VexletGroup::At(int i) const {
    if (i < 0 || i >= Size()) return nullptr;
    CloseUp();
    return m_slots[static_cast<size_t>(i)].sprite;
}

void VexletGroup::Draw(SDL_Surface* target, long worldX, long worldY) {
    for (const Slot& s : m_slots)
        if (s.sprite) s.sprite->Draw(target, worldX, worldY);
}

// Reads every sprite's rectangle, in the order of Add (near the sprites' order in memory), as
// offsets from (x0, y0). False when one does not fit the box's coordinates: the boxes are 32-bit
// offsets from one sprite's corner whenever the sprites spread over less than 2^31 pixels, as
// they nearly always do, and whole 64-bit rectangles otherwise.
template <typename B>
bool VexletGroup::Read(std::vector<B>& rects, long long x0, long long y0) {
    using C = decltype(B::left);
    CloseUp();
    const size_t n = m_slots.size();
    rects.resize(n);
    bool fits = true;
    for (size_t i = 0; i < n; ++i) {
        const vexlet_frame::Rect r = vexlet_frame::Of(*m_slots[i].sprite);
        const long long b[4] = {r.left, r.top, r.right, r.bottom};
        C o[4];
        for (int c = 0; c < 4; ++c) {
            const long long from = c % 2 ? y0 : x0;
            // A difference that overflows does not fit either.
            long long d;
            fits = !__builtin_sub_overflow(b[c], from, &d) && d == static_cast<C>(d) && fits;
            o[c] = static_cast<C>(d);
        }
        rects[i] = {o[0], o[1], o[2], o[3], 0, static_cast<int>(i), 0};
    }
    return fits;
}

// A corner to measure this group's offsets from: its first sprite's.
bool VexletGroup::Corner(long long* x0, long long* y0) const {
    CloseUp();
    if (m_slots.empty()) return false;
    const vexlet_frame::Rect r = vexlet_frame::Of(*m_slots[0].sprite);
    *x0 = r.left;
    *y0 = r.top;
    return true;
}

// Cuts the world into horizontal bands taller than the tallest frame, so that frames can touch
// only within a band or across two neighbouring ones: the sweep along x then meets the neighbours
// of two bands instead of the whole world's height. Bands of 8 to 16 sprites on average, where the
// sprites spread far enough, keep the work of each band small beside its sprites'.
void VexletGroup::Band(std::vector<Box<int>>& rects) {
    long long tallest = 0, highest = LLONG_MAX, lowest = LLONG_MIN;
    for (const Box<int>& r : rects) {
        tallest = std::max(tallest, static_cast<long long>(r.bottom) - r.top);
        highest = std::min(highest, static_cast<long long>(r.top));
        lowest = std::max(lowest, static_cast<long long>(r.top));
    }
    const long long spread = rects.empty() ? 0 : lowest - highest;
    const long long perBand = 16 * spread / static_cast<long long>(rects.size() + 1);
    // A power of two, so that a shift finds the band (a division per sprite cost more than the
    // rest of the banding): taller than the tallest frame, and of 2 or more, so that every band
    // number fits in an int.
    int shift = 1;
    while ((1LL << shift) <= tallest) ++shift;
    while ((2LL << shift) <= perBand) ++shift;
    for (Box<int>& r : rects)
        r.band = static_cast<int>((static_cast<long long>(r.top) - highest) >> shift);
}

// Takes the rectangles in the order of the last sort of its kind and sorts them by band and left
// edge, keeping the new order there. Sprites move little from one call to the next, so an insertion
// sort takes a few moves per sprite; when it takes many more, the order has changed too much for it
// and a full sort finishes the work.
template <typename B>
void VexletGroup::Sort(const std::vector<B>& rects, std::vector<B>& boxes,
                       std::vector<int>& order) {
    const size_t n = rects.size();
    boxes.resize(n);
    for (size_t k = 0; k < n; ++k) boxes[k] = rects[static_cast<size_t>(order[k])];
    size_t budget = 4 * n + 64;
    size_t i = 1;
    for (; i < n && budget > 0; ++i) {
        if (!Before(boxes[i], boxes[i - 1])) continue;  // in place, as most are: not copied out
        const B x = boxes[i];
        size_t j = i;
        for (; j > 0 && Before(x, boxes[j - 1]) && budget > 0; --j, --budget)
            boxes[j] = boxes[j - 1];
        boxes[j] = x;
    }
    if (i < n || !std::is_sorted(boxes.begin(), boxes.end(), Before<B>))
        std::sort(boxes.begin(), boxes.end(), Before<B>);
    for (size_t k = 0; k < n; ++k) order[k] = boxes[k].index;
}

// Every pair of boxes from first to last that touch, each once. Sorted by left edge, a box can
// touch only the boxes after it whose left edge is not past its right edge.
template <typename B, typename Report>
void VexletGroup::Sweep(const B* first, const B* last, Report report) {
    for (const B* a = first; a != last; ++a)
        for (const B* b = a + 1; b != last && b->left <= a->right; ++b)
            if (!Apart(*a, *b)) report(*a, *b);
}

template <typename B, typename Report>
void VexletGroup::Sweep(const std::vector<B>& boxes, Report report) {
    Sweep(boxes.data(), boxes.data() + boxes.size(), report);
}

// The pairs of boxes sorted by band and left edge: within each band, and between each band and
// the next, merged by left edge and marked with their band's side.
template <typename Report>
void VexletGroup::SweepBands(const std::vector<Box<int>>& boxes, Report report) {
    const Box<int>* end = boxes.data() + boxes.size();
    for (const Box<int>* band = boxes.data(); band != end;) {
        const Box<int>* next = band;
        while (next != end && next->band == band->band) ++next;
        Sweep(band, next, report);
        if (next != end && next->band == band->band + 1) {
            const Box<int>* after = next;
            while (after != end && after->band == next->band) ++after;
            // Sized once for all the boxes, so that no band pair resizes it.
            if (m_merged.size() < boxes.size()) m_merged.resize(boxes.size());
            Box<int>* merged = m_merged.data();
            Box<int>* mergedEnd =
                std::merge(band, next, next, after, merged,
                           [](const Box<int>& a, const Box<int>& b) { return a.left < b.left; });
            for (Box<int>* b = merged; b != mergedEnd; ++b) b->side = b->band != band->band;
            Sweep(merged, mergedEnd, [&](const Box<int>& a, const Box<int>& b) {
                if (a.side != b.side) report(a, b);
            });
        }
        band = next;
    }
}

int VexletGroup::Hits(std::vector<std::pair<Vexlet*, Vexlet*>>& pairs, SDL_bool pixel) {
    pairs.clear();
    auto report = [&](const auto& a, const auto& b) {
        const bool aFirst = a.index < b.index;
        Vexlet* s = m_slots[static_cast<size_t>(aFirst ? a.index : b.index)].sprite;
        Vexlet* t = m_slots[static_cast<size_t>(aFirst ? b.index : a.index)].sprite;
        if (!pixel || s->SpriteHitPixel(t)) pairs.emplace_back(s, t);
    };
    try {
        long long x0 = 0, y0 = 0;
        Corner(&x0, &y0);
        if (Read(m_rects, x0, y0)) {
            Band(m_rects);
            Sort(m_rects, m_boxes, m_order[kByBand]);
            SweepBands(m_boxes, report);
        } else {  // a world too wide for bands too: one sweep along x
            Read(m_wideRects, 0, 0);
            Sort(m_wideRects, m_wideBoxes, m_order[kByBand]);
            Sweep(m_wideBoxes, report);
        }
    } catch (...) {  // out of memory: the pairs found so far
    }
    return static_cast<int>(pairs.size());
}

int VexletGroup::Hits(VexletGroup& other, std::vector<std::pair<Vexlet*, Vexlet*>>& pairs,
                      SDL_bool pixel) {
    pairs.clear();
    // Both groups' boxes, from one corner, in one list sorted by left edge, each marked with its
    // side; then the pairs of different sides and different sprites.
    auto find = [&](auto& mine, auto& theirs, auto& merged) {
        Sort(mine.rects, mine.boxes, m_order[kByEdge]);
        if (&other != this) other.Sort(theirs.rects, theirs.boxes, other.m_order[kByEdge]);
        merged.resize(mine.boxes.size() + theirs.boxes.size());
        auto m = mine.boxes.cbegin(), t = theirs.boxes.cbegin();
        for (auto& out : merged) {
            const bool takeMine =
                t == theirs.boxes.cend() || (m != mine.boxes.cend() && m->left <= t->left);
            out = takeMine ? *m++ : *t++;
            out.side = takeMine ? 0 : 1;
        }
        Sweep(merged, [&](const auto& a, const auto& b) {
            if (a.side == b.side) return;
            const auto& here = a.side == 0 ? a : b;
            const auto& there = a.side == 0 ? b : a;
            Vexlet* s = m_slots[static_cast<size_t>(here.index)].sprite;
            Vexlet* u = other.m_slots[static_cast<size_t>(there.index)].sprite;
            if (s != u && (!pixel || s->SpriteHitPixel(u))) pairs.emplace_back(s, u);
        });
    };
    try {
        long long x0 = 0, y0 = 0;
        if (!Corner(&x0, &y0)) other.Corner(&x0, &y0);
        const bool mineFit = Read(m_rects, x0, y0);
        if (mineFit && other.Read(other.m_rects, x0, y0)) {
            Lists<int> a{m_rects, m_boxes}, b{other.m_rects, other.m_boxes};
            find(a, b, m_merged);
        } else {
            Read(m_wideRects, 0, 0);
            other.Read(other.m_wideRects, 0, 0);
            Lists<long long> a{m_wideRects, m_wideBoxes}, b{other.m_wideRects, other.m_wideBoxes};
            find(a, b, m_wideMerged);
        }
    } catch (...) {  // out of memory: the pairs found so far
    }
    return static_cast<int>(pairs.size());
}
