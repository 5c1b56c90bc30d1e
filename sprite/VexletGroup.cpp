#include "VexletGroup.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>

#include "frame_rect.h"

// A sprite's place in one group: the slot, which the group renumbers when it closes up. Links
// come from chunks that the group owns; a free one is on the group's free list.
struct Vexlet::GroupLink {
    size_t slot;
    GroupLink* nextFree;
};

// The groups a sprite is in beyond the one it holds itself, each with its link there, in a table
// of open addressing kept by the sprite (a power of two of entries, at most three quarters full):
// a sprite joins and leaves a group by one probe of its own memory, however many groups it is in
// or sprites they hold. Allocated when the sprite first needs it, freed when it is destroyed.
struct Vexlet::GroupSet {
    using Entry = GroupEntry;  // group null: empty
    size_t count;
    size_t mask;  // entries - 1

    // The entries follow the set in its block.
    Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
    static GroupSet* Make(size_t size) {
        void* block = ::operator new(sizeof(GroupSet) + size * sizeof(Entry), std::nothrow);
        if (!block) return nullptr;
        GroupSet* set = new (block) GroupSet{0, size - 1};
        for (size_t i = 0; i < size; ++i) new (&set->entries()[i]) Entry{nullptr, nullptr};
        return set;
    }
    size_t Home(const VexletGroup* g) const {
        // Fibonacci hashing of the address, whose low bits are the same for every object.
        const uint64_t h = (reinterpret_cast<uintptr_t>(g) >> 4) * 0x9e3779b97f4a7c15ull;
        return static_cast<size_t>(h >> 32) & mask;
    }
    Entry* Find(const VexletGroup* g) {
        for (size_t i = Home(g);; i = (i + 1) & mask) {
            if (entries()[i].group == g) return &entries()[i];
            if (!entries()[i].group) return nullptr;
        }
    }
    void Insert(Entry e) {
        size_t i = Home(e.group);
        while (entries()[i].group) i = (i + 1) & mask;
        entries()[i] = e;
        ++count;
    }
    // Empties the entry, and moves back the entries after it that it stood between and their
    // home, so that every search still finds its group before an empty entry.
    void Erase(Entry* e) {
        size_t hole = static_cast<size_t>(e - entries());
        for (size_t i = (hole + 1) & mask; entries()[i].group; i = (i + 1) & mask) {
            const size_t home = Home(entries()[i].group);
            // The entry may fill the hole when its home is not in (hole, i], cyclically.
            if (((i - home) & mask) >= ((i - hole) & mask)) {
                entries()[hole] = entries()[i];
                hole = i;
            }
        }
        entries()[hole] = {nullptr, nullptr};
        --count;
    }
};

namespace {

constexpr int kTall = INT_MAX;  // the band of frames taller than the bands

// The rule of SpriteHit: rectangles that overlap or share an edge touch. Without branches: among
// the x-neighbours of a sweep, above and below are a coin toss that would be mispredicted.
template <typename Box>
bool Apart(const Box& a, const Box& b) {
    return (a.top > b.bottom) | (a.bottom < b.top) | (a.right < b.left) | (a.left > b.right);
}

// The sweep's order: by band, then by left edge. An object, not a function, so that the sorts
// inline it.
struct InSweepOrder {
    template <typename Box>
    bool operator()(const Box& a, const Box& b) const {
        return a.band < b.band || (a.band == b.band && a.left < b.left);
    }
};
constexpr InSweepOrder Before{};

// The band of a top edge: floor(top / 2^shift), within int, short of kTall. Clamping keeps
// neighbouring bands neighbours, so no pair is missed; it only crowds the far ends.
int BandOf(long long top, int shift) {
    const long long band = top >= 0 ? top >> shift : ~(~top >> shift);
    return static_cast<int>(std::clamp<long long>(band, INT_MIN + 1LL, kTall - 2LL));
}

// Two runs sorted by left edge merged into one, as std::merge would (the first run's box first
// on a tie), without a branch on which box comes next: in a sweep's bands that is a coin toss,
// and mispredicting it cost more than the rest of the merge.
template <typename B>
B* MergeByLeft(const B* a, const B* aEnd, const B* b, const B* bEnd, B* out) {
    while (a != aEnd && b != bEnd) {
        const bool fromB = b->left < a->left;
        *out++ = *(fromB ? b : a);
        b += fromB;
        a += !fromB;
    }
    return std::copy(b, bEnd, std::copy(a, aEnd, out));
}

// Both groups' boxes, each list in sweep order, merged into one in sweep order (this group's box
// first on a tie) and marked with their side; as MergeByLeft, without a branch on which is next.
template <typename B>
void MergeSides(const std::vector<B>& mine, const std::vector<B>& theirs, B* out) {
    const B *m = mine.data(), *mEnd = m + mine.size();
    const B *t = theirs.data(), *tEnd = t + theirs.size();
    while (m != mEnd && t != tEnd) {
        const bool fromT = (t->band < m->band) | ((t->band == m->band) & (t->left < m->left));
        *out = *(fromT ? t : m);
        (out++)->side = -static_cast<int>(fromT);
        t += fromT;
        m += !fromT;
    }
    for (; m != mEnd; ++out) *out = *m++, out->side = 0;
    for (; t != tEnd; ++out) *out = *t++, out->side = -1;
}

}  // namespace

VexletGroup::VexletGroup() = default;

VexletGroup::~VexletGroup() { Clear(); }

Vexlet::GroupEntry* VexletGroup::EntryIn(Vexlet* sprite, const VexletGroup* group) {
    if (sprite->m_Group.group == group) return &sprite->m_Group;
    return sprite->m_Groups ? sprite->m_Groups->Find(group) : nullptr;
}

// Room in the sprite for one more group; false when memory runs out, the sprite as it was.
bool VexletGroup::RoomIn(Vexlet* sprite) {
    if (!sprite->m_Group.group) return true;
    Vexlet::GroupSet* set = sprite->m_Groups;
    const size_t size = set ? set->mask + 1 : 0;
    if (set && 4 * (set->count + 1) <= 3 * size) return true;
    Vexlet::GroupSet* grown = Vexlet::GroupSet::Make(size ? 2 * size : 4);
    if (!grown) return false;
    if (set) {
        for (size_t i = 0; i < size; ++i)
            if (set->entries()[i].group) grown->Insert(set->entries()[i]);
        ::operator delete(set);
    }
    sprite->m_Groups = grown;
    return true;
}

void VexletGroup::Enter(Vexlet* sprite, Vexlet::GroupEntry e) {
    if (!sprite->m_Group.group)
        sprite->m_Group = e;
    else
        sprite->m_Groups->Insert(e);
}

void VexletGroup::Leave(Vexlet* sprite, Vexlet::GroupEntry* e) {
    if (e == &sprite->m_Group)
        *e = {nullptr, nullptr};
    else
        sprite->m_Groups->Erase(e);
}

Vexlet::GroupLink* VexletGroup::NewLink() {
    if (!m_freeLinks) {
        // Chunks that double, from a few links to 256: a group of one sprite stays small.
        const size_t kChunk = size_t{2} << std::min<size_t>(m_chunks.size(), 7);
        std::unique_ptr<Vexlet::GroupLink[]> chunk(new (std::nothrow) Vexlet::GroupLink[kChunk]);
        if (!chunk) return nullptr;
        try {
            m_chunks.push_back(std::move(chunk));
        } catch (...) {
            return nullptr;
        }
        Vexlet::GroupLink* links = m_chunks.back().get();
        for (size_t i = 0; i < kChunk; ++i) FreeLink(&links[i]);
    }
    Vexlet::GroupLink* link = m_freeLinks;
    m_freeLinks = link->nextFree;
    return link;
}

void VexletGroup::FreeLink(Vexlet::GroupLink* link) {
    link->nextFree = m_freeLinks;
    m_freeLinks = link;
}

void VexletGroup::Add(Vexlet* sprite) {
    if (!sprite || EntryIn(sprite, this) || !RoomIn(sprite)) return;
    Vexlet::GroupLink* link = NewLink();
    if (!link) return;
    const size_t size = m_slots.size();
    link->slot = size;
    try {
        m_slots.push_back({sprite, link});
        if (m_treeValid) {
            // The tree grows by one: its new node counts itself and the nodes it covers.
            const size_t i = size + 1, low = i & (~i + 1);
            int covered = 1;
            for (size_t j = i - 1; j > i - low; j -= j & (~j + 1)) covered += m_live[j - 1];
            m_live.push_back(covered);
        }
    } catch (...) {  // out of memory: the group stays as it was
        m_slots.resize(size);
        if (m_treeValid) m_live.resize(size);
        FreeLink(link);
        return;
    }
    Enter(sprite, {this, link});
}

void VexletGroup::Remove(Vexlet* sprite) {
    Vexlet::GroupEntry* e = sprite ? EntryIn(sprite, this) : nullptr;
    if (!e) return;
    Vexlet::GroupLink* link = e->link;
    Leave(sprite, e);
    Forget(link);
}

void VexletGroup::LeaveAll(Vexlet* sprite) {
    if (VexletGroup* g = sprite->m_Group.group) {
        Vexlet::GroupLink* link = sprite->m_Group.link;
        sprite->m_Group = {nullptr, nullptr};
        g->Forget(link);
    }
    Vexlet::GroupSet* set = sprite->m_Groups;
    if (!set) return;
    sprite->m_Groups = nullptr;
    for (size_t i = 0; i <= set->mask; ++i)
        if (VexletGroup* g = set->entries()[i].group) g->Forget(set->entries()[i].link);
    ::operator delete(set);
}

// The slot is emptied at once and the lists are closed up later, all together, so that each
// sprite leaves in constant time however many go.
void VexletGroup::Forget(Vexlet::GroupLink* link) {
    const size_t slot = link->slot;
    Count(slot, -1);
    m_slots[slot] = {nullptr, nullptr};
    ++m_empty;
    // The cursor stays on a live slot: a loop that removes the sprite it just found finds the
    // next one beside it.
    if (m_cursor.valid && slot < m_cursor.slot) {
        --m_cursor.rank;
    } else if (m_cursor.valid && slot == m_cursor.slot) {
        m_cursor.valid = Walk(+1, &m_cursor.slot) || (--m_cursor.rank, Walk(-1, &m_cursor.slot));
    }
    FreeLink(link);
    if (m_empty * 2 > m_slots.size()) CloseUp();
}

void VexletGroup::Count(size_t slot, int change) const {
    if (!m_treeValid) return;
    for (size_t i = slot + 1; i <= m_live.size(); i += i & (~i + 1)) m_live[i - 1] += change;
}

// The tree of the live slots, built in linear time; kept up to date from then on. False when
// memory runs out.
bool VexletGroup::BuildTree() const {
    const size_t n = m_slots.size();
    try {
        m_live.resize(n);
    } catch (...) {
        return false;
    }
    for (size_t i = 1; i <= n; ++i) m_live[i - 1] = m_slots[i - 1].sprite ? 1 : 0;
    for (size_t i = 1; i <= n; ++i)
        if (const size_t up = i + (i & (~i + 1)); up <= n) m_live[up - 1] += m_live[i - 1];
    m_treeValid = true;
    return true;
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
    m_cursor.valid = false;
    m_treeValid = false;  // built again when a search needs it
}

void VexletGroup::Clear() {
    for (const Slot& s : m_slots)
        if (s.sprite) {
            Leave(s.sprite, EntryIn(s.sprite, this));
            FreeLink(s.link);
        }
    m_slots.clear();
    m_live.clear();
    m_treeValid = false;
    for (std::vector<int>& order : m_order) order.clear();
    m_empty = 0;
    m_cursor.valid = false;
}

int VexletGroup::Size() const { return static_cast<int>(m_slots.size() - m_empty); }

// Moves *slot to the nearest live slot in that direction, within a few steps; false if none.
bool VexletGroup::Walk(int direction, size_t* slot) const {
    size_t s = *slot;
    for (int steps = 0; steps < 16; ++steps) {
        if (direction < 0 ? s == 0 : s + 1 >= m_slots.size()) return false;
        s = direction < 0 ? s - 1 : s + 1;
        if (m_slots[s].sprite) {
            *slot = s;
            return true;
        }
    }
    return false;
}

// A walk through At() goes on in its direction: the sprites a few slots on, and their links, are
// fetched into the cache ahead of it, so that a loop that removes as it goes seldom waits for
// memory.
void VexletGroup::Ahead(size_t slot, int direction) const {
#if defined(__GNUC__)
    constexpr size_t kAhead = 8;
    const size_t s = direction < 0 ? slot - kAhead : slot + kAhead;
    if (s >= m_slots.size()) return;  // also below 0, wrapped
    if (const Slot& ahead = m_slots[s]; ahead.sprite) {
        __builtin_prefetch(&ahead.sprite->m_Group);
        __builtin_prefetch(ahead.link);
    }
#else
    static_cast<void>(slot);
    static_cast<void>(direction);
#endif
}

Vexlet* VexletGroup::At(int i) const {
    if (i < 0 || i >= Size()) return nullptr;
    const size_t want = static_cast<size_t>(i);
    if (m_empty == 0) {
        m_cursor = {want, want, true};  // where a removing walk goes on from
        return m_slots[want].sprite;
    }
    // Within a few of the last answer, walk there; elsewhere, down the tree.
    constexpr size_t kNear = 8;
    if (m_cursor.valid && want + kNear >= m_cursor.rank && want <= m_cursor.rank + kNear) {
        Cursor c = m_cursor;
        const int direction = want < c.rank ? -1 : +1;
        while (c.rank != want && Walk(direction, &c.slot)) c.rank += direction;
        if (c.rank == want) {
            if (c.rank != m_cursor.rank) Ahead(c.slot, direction);
            m_cursor = c;
            return m_slots[c.slot].sprite;
        }
    }
    // The slot before which exactly i live slots stand, down the tree; without memory for the
    // tree, the slots close up, which needs none.
    if (!m_treeValid && !BuildTree()) {
        CloseUp();
        m_cursor = {want, want, true};
        return m_slots[want].sprite;
    }
    size_t at = 0;
    int left = i;
    size_t step = 1;
    while (step * 2 <= m_live.size()) step *= 2;
    for (; step > 0; step /= 2)
        if (at + step <= m_live.size() && m_live[at + step - 1] <= left) {
            at += step;
            left -= m_live[at - 1];
        }
    m_cursor = {want, at, true};
    return m_slots[at].sprite;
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

// The bands for the rectangles of a and b (b may be null): higher than the median frame, so that
// frames can touch only within a band or across two neighbouring ones, and, where the sprites
// spread far enough, high enough for 11 to 23 sprites on average, so that the work of each band
// stays small beside its sprites'. Both from quantiles of a sample of the rectangles, not from
// extremes: one tall frame or one sprite far away changes neither. Any bands find every pair
// (frames taller than the bands are matched apart); these keep the work near linear.
template <typename B>
VexletGroup::Bands VexletGroup::Measure(const std::vector<B>& a, const std::vector<B>* b) {
    constexpr size_t kSample = 255;
    const size_t na = a.size(), n = na + (b ? b->size() : 0);
    Bands bands{1, 0};
    if (n == 0) return bands;
    long long heights[kSample], tops[kSample];
    const size_t m = std::min(n, kSample);
    for (size_t k = 0; k < m; ++k) {
        const size_t i = k * n / m;  // evenly through both lists
        const B& r = i < na ? a[i] : (*b)[i - na];
        heights[k] = static_cast<long long>(r.bottom) - r.top;
        tops[k] = r.top;
    }
    const auto nth = [m](long long* v, size_t k) {
        std::nth_element(v, v + k, v + m);
        return v[k];
    };
    const long long median = nth(heights, m / 2);
    // The middle 80 % of the tops, stretched to all the sprites.
    const long long low = nth(tops, m / 10), high = nth(tops, m - 1 - m / 10);
    const double perBand = 16.0 * (static_cast<double>(high) - static_cast<double>(low)) * 1.25 /
                           static_cast<double>(n + 1);
    // A power of two, so that a shift finds the band (a division per sprite cost more than the
    // rest of the banding), and of 2 or more.
    while ((1LL << bands.shift) <= median && bands.shift < 62) ++bands.shift;
    while (static_cast<double>(2LL << bands.shift) <= perBand * 1.4142 && bands.shift < 61)
        ++bands.shift;
    return bands;
}

// Puts each rectangle in its band, or kTall, and widens bands.widest to the widest in bands.
template <typename B>
void VexletGroup::Band(std::vector<B>& rects, Bands& bands) {
    const long long high = 1LL << bands.shift;
    for (B& r : rects) {
        if (static_cast<long long>(r.bottom) - r.top < high) {
            r.band = BandOf(r.top, bands.shift);
            bands.widest = std::max(bands.widest, static_cast<long long>(r.right) - r.left);
        } else {
            r.band = kTall;
        }
    }
}

// Takes the rectangles in the order of the last sort of its kind and sorts them by band and left
// edge, keeping the new order there. Sprites move little from one call to the next, so an insertion
// sort takes a few moves per sprite; when it takes many more, the order has changed too much for it
// and a full sort finishes the work.
template <typename B>
void VexletGroup::Sort(const std::vector<B>& rects, std::vector<B>& boxes,
                       std::vector<int>& order) {
    const size_t n = rects.size();
    // The sprites added since the last sort are the last slots (the slots have just closed up):
    // they join the kept order at its end.
    for (size_t k = order.size(); k < n; ++k) order.push_back(static_cast<int>(k));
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
    if (i < n || !std::is_sorted(boxes.begin(), boxes.end(), Before))
        std::sort(boxes.begin(), boxes.end(), Before);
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

// The pairs of boxes sorted by band and left edge: each band merged by left edge with the next
// one, when that is its neighbour, and swept once for the pairs that have a box in the upper band
// (those of the lower band come with the band after it); a band without a neighbour below alone.
template <typename B, typename Report>
void VexletGroup::SweepBands(const B* first, const B* last, std::vector<B>& merged, Report report) {
    for (const B* band = first; band != last;) {
        const B* next = band;
        while (next != last && next->band == band->band) ++next;
        if (next != last && next->band == band->band + 1) {
            const B* after = next;
            while (after != last && after->band == next->band) ++after;
            // Sized once for all the boxes, so that no band pair resizes it.
            if (merged.size() < static_cast<size_t>(last - first))
                merged.resize(static_cast<size_t>(last - first));
            B* out = MergeByLeft(band, next, next, after, merged.data());
            const int upper = band->band;
            Sweep(merged.data(), out, [&](const B& a, const B& b) {
                if (a.band == upper || b.band == upper) report(a, b);
            });
        } else {
            Sweep(band, next, report);
        }
        band = next;
    }
}

// The boxes in bands that touch a frame taller than the bands: in each band its height crosses
// (found through the bands' starts, from first), from the first box whose left edge is near
// enough to reach it (no frame in bands is wider than bands.widest) to the last that starts short
// of its right edge.
template <typename B, typename Report>
void VexletGroup::MatchTall(const B* first, const BandStart* starts, const BandStart* end,
                            const B& tall, const Bands& bands, Report report) {
    using C = decltype(B::left);
    const C reach = static_cast<C>(
        std::clamp<long long>(static_cast<long long>(tall.left) - bands.widest,
                              std::numeric_limits<C>::min(), std::numeric_limits<C>::max()));
    const int lastBand = BandOf(tall.bottom, bands.shift);
    const int firstBand =
        std::max(BandOf(tall.top, bands.shift) - 1, INT_MIN + 1);  // reaching down
    const BandStart* k = std::lower_bound(
        starts, end, firstBand, [](const BandStart& s, int band) { return s.band < band; });
    for (; k != end && k->band <= lastBand; ++k) {
        const B* b = std::lower_bound(first + k->at, first + k[1].at, reach,
                                      [](const B& box, C left) { return box.left < left; });
        for (const B* stop = first + k[1].at; b != stop && b->left <= tall.right; ++b)
            if (!Apart(*b, tall)) report(*b, tall);
    }
}

// Every touching pair of the boxes, sorted by band and left edge, each once: the bands' pairs,
// then each tall frame's with the frames in bands, then the tall frames' among themselves, banded
// again by their own heights (at most half of them are taller than the median each time).
template <typename B, typename Report>
void VexletGroup::Match(std::vector<B>& boxes, const Bands& bands, std::vector<B>& scratch,
                        Report report) {
    B* first = boxes.data();
    B* tall = std::lower_bound(first, first + boxes.size(), B{0, 0, 0, 0, kTall, 0, 0},
                               [](const B& a, const B& b) { return a.band < b.band; });
    B* last = first + boxes.size();
    SweepBands(first, tall, scratch, report);
    if (tall == last) return;
    // Where each band starts, and past the last one where the tall frames start.
    m_bandStarts.clear();
    for (const B* b = first; b != tall; ++b)
        if (b == first || b->band != b[-1].band)
            m_bandStarts.push_back({b->band, static_cast<size_t>(b - first)});
    m_bandStarts.push_back({kTall, static_cast<size_t>(tall - first)});
    const BandStart* starts = m_bandStarts.data();
    const BandStart* end = starts + m_bandStarts.size() - 1;
    for (const B* t = tall; t != last; ++t) MatchTall(first, starts, end, *t, bands, report);
    if (last - tall < 2) return;
    std::vector<B> high(tall, last);
    Bands inner = Measure<B>(high, nullptr);
    Band(high, inner);
    std::sort(high.begin(), high.end(), Before);
    Match(high, inner, scratch, report);
}

int VexletGroup::Hits(std::vector<std::pair<Vexlet*, Vexlet*>>& pairs, SDL_bool pixel) {
    pairs.clear();
    auto report = [&](const auto& a, const auto& b) {
        const bool aFirst = a.index < b.index;
        Vexlet* s = m_slots[static_cast<size_t>(aFirst ? a.index : b.index)].sprite;
        Vexlet* t = m_slots[static_cast<size_t>(aFirst ? b.index : a.index)].sprite;
        if (!pixel || s->SpriteHitPixel(t)) pairs.emplace_back(s, t);
    };
    auto find = [&](auto& rects, auto& boxes, auto& scratch) {
        using Rects = std::decay_t<decltype(rects)>;
        Bands bands = Measure(rects, static_cast<const Rects*>(nullptr));
        Band(rects, bands);
        Sort(rects, boxes, m_order[kOwn]);
        Match(boxes, bands, scratch, report);
    };
    try {
        long long x0 = 0, y0 = 0;
        Corner(&x0, &y0);
        if (Read(m_rects, x0, y0)) {
            find(m_rects, m_boxes, m_merged);
        } else {  // a world too wide for 32-bit offsets
            Read(m_wideRects, 0, 0);
            find(m_wideRects, m_wideBoxes, m_wideMerged);
        }
    } catch (...) {  // out of memory: the pairs found so far
    }
    return static_cast<int>(pairs.size());
}

int VexletGroup::Hits(VexletGroup& other, std::vector<std::pair<Vexlet*, Vexlet*>>& pairs,
                      SDL_bool pixel) {
    pairs.clear();
    // Both groups' boxes, from one corner, banded alike, each group sorted in its own kept order,
    // then merged into one list with each box marked with its side; the pairs of different sides
    // and different sprites.
    auto report = [&](const auto& a, const auto& b) {
        if (a.side == b.side) return;
        const auto& here = a.side == 0 ? a : b;
        const auto& there = a.side == 0 ? b : a;
        Vexlet* s = m_slots[static_cast<size_t>(here.index)].sprite;
        Vexlet* u = other.m_slots[static_cast<size_t>(there.index)].sprite;
        if (s != u && (!pixel || s->SpriteHitPixel(u))) pairs.emplace_back(s, u);
    };
    auto find = [&](auto& mine, auto& theirs, auto& merged, auto& scratch) {
        const auto* both = &other == this ? nullptr : &theirs.rects;
        Bands bands = Measure(mine.rects, both);
        Band(mine.rects, bands);
        if (&other != this) Band(theirs.rects, bands);
        Sort(mine.rects, mine.boxes, m_order[kPaired]);
        if (&other != this) other.Sort(theirs.rects, theirs.boxes, other.m_order[kPaired]);
        merged.resize(mine.boxes.size() + theirs.boxes.size());
        MergeSides(mine.boxes, theirs.boxes, merged.data());
        Match(merged, bands, scratch, report);
    };
    try {
        long long x0 = 0, y0 = 0;
        if (!Corner(&x0, &y0)) other.Corner(&x0, &y0);
        const bool mineFit = Read(m_rects, x0, y0);
        if (mineFit && other.Read(other.m_rects, x0, y0)) {
            Lists<int> a{m_rects, m_boxes}, b{other.m_rects, other.m_boxes};
            find(a, b, m_merged, m_scratch);
        } else {
            Read(m_wideRects, 0, 0);
            other.Read(other.m_wideRects, 0, 0);
            Lists<long long> a{m_wideRects, m_wideBoxes}, b{other.m_wideRects, other.m_wideBoxes};
            find(a, b, m_wideMerged, m_wideScratch);
        }
    } catch (...) {  // out of memory: the pairs found so far
    }
    return static_cast<int>(pairs.size());
}
