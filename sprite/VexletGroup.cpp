// VexletGroup: the adapter between sprites and the broad phase: membership, the slots in the order
// of Add, At() over them, and the frames handed to the sweep.
#include "VexletGroup.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "contact.h"
#include "frame_rect.h"
#include "group/broadphase.h"
#include "group/group_membership.h"
#include "group/link_chunks.h"
#include "group/live_slots.h"
#include "sheet_record.h"

namespace vexlet_group {

// A sprite in the order of Add, and its link; sprite null once it has left, until the slots close
// up.
struct Slot {
    Vexlet* sprite;
    Link* link;
};

struct State {
    std::vector<Slot> slots;
    size_t empty = 0;  // slots whose sprite has left
    LinkChunks links;
    // Of the live slots, for a jump of At(); built only when a search needs it and kept up to date
    // from then on until the slots close up: adding sprites, or a walk through At() that removes
    // as it goes, never pays for it.
    LiveSlots live;
    bool liveValid = false;
    // The last answer of At(), from which a walk through At() goes on in constant time.
    struct Cursor {
        size_t rank, slot;
        bool valid;
    } cursor{0, 0, false};
    // What the sweeps keep, made by the first Hits: a group that is only added to and removed
    // from, as a sprite's many groups may be, stays small and touches none of it.
    struct Sweeping {
        // The frames, by slot, with the orders of the last sweep; and the sweep's scratch.
        vexlet_broadphase::BoxList boxes;
        vexlet_broadphase::Sweep sweep;
        // For the pixel tests, the frames of the sprites that may have a frame cell alone, and the
        // slot of each: a sprite without one touches nothing by pixels, and walls or zones without
        // a sheet would otherwise cost a pair each with everything they cover. So is a sprite
        // whose frame its sheet's mask shows clear (a frame drawn empty, or a sprite hidden so).
        // Its own orders, kept as the others.
        vexlet_broadphase::BoxList sheeted;
        std::vector<uint32_t> sheetedSlots;
        // For closing up without memory: each box's new place. As long as sheetedSlots, always.
        std::vector<uint32_t> sheetedTo;
    };
    std::unique_ptr<Sweeping> sweeping;

    void Add(Vexlet* sprite, Membership* m);
    void EmptySlot(Link* link);  // the link is out of the sprite's record already
    void Clear();
    void CloseUp();
    void Count(size_t slot, int change);
    bool Step(int direction, size_t* slot) const;
    Vexlet* Walked(size_t slot, int direction) const;
    Vexlet* At(size_t want);
    // The frames for a sweep, by rectangles or by pixels. May throw std::bad_alloc.
    vexlet_broadphase::BoxList& Read(bool pixel);
    void Renumber(Sweeping& w) const;
    // The sprite of slot i, for a read of the slots in order: the sprite some slots on is asked
    // for, both cache lines of its frame fields, as the sprites lie wherever the game put them,
    // where the processor cannot guess. Far enough on for memory beyond the caches: a hundred
    // thousand sprites fill 18 MB. It returns the sprite so that GCC keeps the prefetches: it
    // drops the calls to a function that does nothing else.
    // With masks, the pixel sweep's read: the line of the sprite's mask record too.
    const Vexlet& Reading(size_t i, bool masks = false) const {
#if defined(__GNUC__)
        constexpr size_t kAhead = 64;
        if (i + kAhead < slots.size()) {
            const Vexlet* ahead = slots[i + kAhead].sprite;
            __builtin_prefetch(&ahead->m_PosX);
            __builtin_prefetch(&ahead->m_BlockWidth);
            if (masks) __builtin_prefetch(&ahead->m_Sheet);
        }
#else
        static_cast<void>(masks);
#endif
        return *slots[i].sprite;
    }
};

Membership* Membership::Of(Vexlet* sprite, bool make) {
    Membership*& held = Held(sprite);
    if (!held && make) held = new (std::nothrow) Membership;
    return held;
}

void Membership::LeaveEveryGroup(Vexlet* sprite) {
    Membership* m = Held(sprite);
    if (!m) return;
    Held(sprite) = nullptr;
    if (State* g = m->first.group) g->EmptySlot(m->first.link);
    if (GroupSet* set = m->more) {
        for (size_t i = 0; i < set->Size(); ++i)
            if (State* g = (*set)[i].group) g->EmptySlot((*set)[i].link);
        GroupSet::Free(set);
    }
    delete m;
}

bool Membership::Room() {
    if (!first.group) return true;
    const size_t size = more ? more->Size() : 0;
    if (more && more->HasRoom()) return true;
    GroupSet* grown = GroupSet::Make(size ? 2 * size : GroupSet::kFirstSize);
    if (!grown) return false;
    if (more) {
        for (size_t i = 0; i < size; ++i)
            if ((*more)[i].group) grown->Insert((*more)[i]);
        GroupSet::Free(more);
    }
    more = grown;
    return true;
}

void Membership::Record(Entry e) {
    if (!first.group)
        first = e;
    else
        more->Insert(e);
}

void Membership::Erase(Entry* e) {
    if (e == &first)
        *e = {nullptr, nullptr};
    else
        more->Erase(e);
}

void State::Add(Vexlet* sprite, Membership* m) {
    Link* link = links.New();
    if (!link) return;
    const size_t size = slots.size();
    link->slot = size;
    try {
        slots.push_back({sprite, link});
        if (liveValid) live.Grow();
    } catch (const std::bad_alloc&) {  // out of memory: the group stays as it was
        slots.resize(size);
        if (liveValid) live.Shrink(size);
        links.Recycle(link);
        return;
    }
    m->Record({this, link});
}

// The slot is emptied at once and the slots are closed up later, all together, so that each
// sprite leaves in constant time however many go.
void State::EmptySlot(Link* link) {
    const size_t slot = link->slot;
    Count(slot, -1);
    slots[slot] = {nullptr, nullptr};
    ++empty;
    // The cursor stays on a live slot: a loop that removes the sprite it just found finds the
    // next one beside it, or else the one before.
    if (cursor.valid && slot < cursor.slot) {
        --cursor.rank;
    } else if (cursor.valid && slot == cursor.slot) {
        if (!Step(+1, &cursor.slot)) {
            --cursor.rank;
            cursor.valid = Step(-1, &cursor.slot);
        }
    }
    links.Recycle(link);
    if (empty * 2 > slots.size()) CloseUp();
}

void State::Count(size_t slot, int change) {
    if (liveValid) live.Count(slot, change);
}

// The sweeps' orders renumbered as the slots close up (their new numbers are in the links).
void State::Renumber(Sweeping& w) const {
    // The sheeted boxes that stay are numbered in their order, as the next read numbers them, and
    // keep their sprites' new slots.
    constexpr uint32_t kGone = UINT32_MAX;
    uint32_t kept = 0;
    for (size_t k = 0; k < w.sheetedSlots.size(); ++k) {
        const Slot& s = slots[w.sheetedSlots[k]];
        w.sheetedTo[k] = s.sprite ? kept : kGone;
        if (s.sprite) w.sheetedSlots[kept++] = static_cast<uint32_t>(s.link->slot);
    }
    w.sheetedSlots.resize(kept);
    // An order that the last sweeps did not use (the strips while they rest, the other axis) may
    // still hold boxes of a longer list, from before sprites lost their frame cells: those boxes
    // are no longer in the list, and go, as its next sort would drop them.
    w.sheeted.Renumber([&w](size_t old) -> long long {
        if (old >= w.sheetedTo.size() || w.sheetedTo[old] == kGone) return -1;
        return static_cast<long long>(w.sheetedTo[old]);
    });
    w.boxes.Renumber([this](size_t old) -> long long {
        const Slot& s = slots[old];
        return s.sprite ? static_cast<long long>(s.link->slot) : -1;
    });
}

// Drops the empty slots, keeping the order of Add and the frames' last sorted orders. Needs no
// memory: the new slots are worked out in the links first, then the lists close up in place.
void State::CloseUp() {
    if (empty == 0) return;
    size_t next = 0;
    for (const Slot& s : slots)
        if (s.sprite) s.link->slot = next++;
    if (sweeping) Renumber(*sweeping);
    for (const Slot& s : slots)
        if (s.sprite) slots[s.link->slot] = s;
    slots.resize(next);
    empty = 0;
    cursor.valid = false;
    liveValid = false;  // built again when a search needs it
}

void State::Clear() {
    for (const Slot& s : slots)
        if (s.sprite) {
            Membership* m = Membership::Of(s.sprite, false);
            m->Erase(m->Find(this));
            links.Recycle(s.link);
        }
    slots.clear();
    live.Clear();
    liveValid = false;
    sweeping.reset();
    empty = 0;
    cursor.valid = false;
}

// Moves *slot to the nearest live slot in that direction, within kSteps; false if none.
bool State::Step(int direction, size_t* slot) const {
    constexpr int kSteps = 16;  // gaps this long are left to the tree
    size_t s = *slot;
    for (int steps = 0; steps < kSteps; ++steps) {
        if (direction < 0 ? s == 0 : s + 1 >= slots.size()) return false;
        s = direction < 0 ? s - 1 : s + 1;
        if (slots[s].sprite) {
            *slot = s;
            return true;
        }
    }
    return false;
}

// The sprite of slot, where a walk through At() arrived going direction. The walk goes on that
// way: the sprites a few slots on, and their links, are fetched into the cache ahead of it, so
// that a loop that removes as it goes seldom waits for memory. (It returns the sprite so that
// GCC keeps the prefetches, as in Reading.)
Vexlet* State::Walked(size_t slot, int direction) const {
#if defined(__GNUC__)
    constexpr size_t kAhead = 8;
    const size_t s = direction < 0 ? slot - kAhead : slot + kAhead;
    if (s < slots.size()) {  // also below 0, wrapped
        if (const Slot& ahead = slots[s]; ahead.sprite) {
            __builtin_prefetch(Membership::Place(ahead.sprite));
            __builtin_prefetch(ahead.link);
        }
    }
#else
    static_cast<void>(direction);
#endif
    return slots[slot].sprite;
}

Vexlet* State::At(size_t want) {
    if (empty == 0) {
        cursor = {want, want, true};  // where a removing walk goes on from
        return slots[want].sprite;
    }
    // Within a few of the last answer, walk there; elsewhere, down the tree.
    constexpr size_t kNear = 8;
    if (cursor.valid && want + kNear >= cursor.rank && want <= cursor.rank + kNear) {
        Cursor c = cursor;
        const int direction = want < c.rank ? -1 : +1;
        while (c.rank != want && Step(direction, &c.slot)) c.rank += direction;
        if (c.rank == want) {
            const bool moved = c.rank != cursor.rank;
            cursor = c;
            return moved ? Walked(c.slot, direction) : slots[c.slot].sprite;
        }
    }
    // Without memory for the tree, the slots close up, which needs none.
    if (!liveValid) {
        try {
            live.Build(slots.size(), [this](size_t s) { return slots[s].sprite != nullptr; });
            liveValid = true;
        } catch (const std::bad_alloc&) {
            CloseUp();
            cursor = {want, want, true};
            return slots[want].sprite;
        }
    }
    const size_t at = live.Find(static_cast<int>(want));
    cursor = {want, at, true};
    return slots[at].sprite;
}

// Every sprite's frame, by slot, as SpriteHit reads it; for the pixel tests, only those of the
// sprites that may have a frame cell and an opaque pixel in it, without which SpriteHitPixel says
// no. May throw std::bad_alloc.
vexlet_broadphase::BoxList& State::Read(bool pixel) {
    CloseUp();
    if (!sweeping) {
        sweeping.reset(new (std::nothrow) Sweeping);
        if (!sweeping) throw std::bad_alloc();
    }
    Sweeping& w = *sweeping;
    if (!pixel) {
        w.boxes.Resize(slots.size());
        for (size_t i = 0; i < slots.size(); ++i) {
            const vexlet_frame::Rect r = vexlet_frame::Of(Reading(i));
            // Field by field, from the registers Of left them in: a copy of the whole rectangle
            // goes through vector registers, and cost a quarter more (1 000 and 10 000 sprites).
            w.boxes[i] = {r.left, r.top, r.right, r.bottom};
        }
        return w.boxes;
    }
    // Room for everything first, so that running out of memory leaves the three lists as they
    // were: Renumber reads the slots and their new places side by side.
    w.sheetedSlots.reserve(slots.size());
    w.sheetedTo.reserve(slots.size());
    w.sheeted.Resize(slots.size());
    w.sheetedSlots.resize(slots.size());  // within its room: cannot fail
    size_t n = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        const Vexlet& s = Reading(i, true);
        if (!vexlet_contact::MayHaveFrameCell(s) || s.FrameKnownClear()) continue;
        const vexlet_frame::Rect r = vexlet_frame::Of(s);
        w.sheeted[n] = {r.left, r.top, r.right, r.bottom};
        w.sheetedSlots[n++] = static_cast<uint32_t>(i);
    }
    w.sheeted.Resize(n);  // these shrink, or grow within their room
    w.sheetedSlots.resize(n);
    w.sheetedTo.resize(n);
    return w.sheeted;
}

}  // namespace vexlet_group

using vexlet_group::Membership;
using vexlet_group::State;

VexletGroup::VexletGroup() = default;

VexletGroup::~VexletGroup() { Clear(); }

void VexletGroup::Add(Vexlet* sprite) {
    if (!sprite) return;
    if (!m_state) {
        m_state.reset(new (std::nothrow) State);
        if (!m_state) return;
    }
    Membership* m = Membership::Of(sprite, true);
    if (!m || m->Find(m_state.get()) || !m->Room()) return;
    m_state->Add(sprite, m);
}

void VexletGroup::Remove(Vexlet* sprite) {
    if (!sprite || !m_state) return;
    Membership* m = Membership::Of(sprite, false);
    vexlet_group::Entry* e = m ? m->Find(m_state.get()) : nullptr;
    if (!e) return;
    vexlet_group::Link* link = e->link;
    m->Erase(e);
    m_state->EmptySlot(link);
}

void VexletGroup::Clear() {
    if (m_state) m_state->Clear();
}

int VexletGroup::Size() const {
    return m_state ? static_cast<int>(m_state->slots.size() - m_state->empty) : 0;
}

Vexlet* VexletGroup::At(int i) const {
    if (i < 0 || i >= Size()) return nullptr;
    return m_state->At(static_cast<size_t>(i));
}

void VexletGroup::Draw(SDL_Surface* target, long worldX, long worldY) {
    if (!m_state) return;
    for (const vexlet_group::Slot& s : m_state->slots)
        if (s.sprite) s.sprite->Draw(target, worldX, worldY);
}

namespace {

using vexlet_group::Slot;

// What a sweep reports into: the pair of sprites, when it is one to keep.
struct Found {
    const State* mine;
    const State* theirs;
    std::vector<std::pair<Vexlet*, Vexlet*>>* pairs;
};

// The sprites of a batch of pairs as an iterator over it, for vector's insert of a range: the room
// made once and each pair built in place, where a push for each pair costs as much as the sweep's
// find, and a resize first writes each place twice.
class SpritesOf {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::pair<Vexlet*, Vexlet*>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = value_type;
    SpritesOf(const vexlet_broadphase::Pair* p, const Slot* mine, const Slot* theirs)
        : m_p(p), m_mine(mine), m_theirs(theirs) {}
    value_type operator*() const { return {m_mine[m_p->a].sprite, m_theirs[m_p->b].sprite}; }
    SpritesOf& operator++() {
        ++m_p;
        return *this;
    }
    SpritesOf& operator--() {
        --m_p;
        return *this;
    }
    SpritesOf& operator+=(difference_type n) {
        m_p += n;
        return *this;
    }
    difference_type operator-(const SpritesOf& o) const { return m_p - o.m_p; }
    bool operator==(const SpritesOf& o) const { return m_p == o.m_p; }
    bool operator!=(const SpritesOf& o) const { return m_p != o.m_p; }

private:
    const vexlet_broadphase::Pair* m_p;
    const Slot* m_mine;
    const Slot* m_theirs;
};

// The sprites of the pairs, kept by rectangles; by pixels, the boxes are the sheeted sprites'.
// Within one group (or a group against itself) the two sprites always differ: a sprite is in a
// group once, and the sweep pairs no box with itself. Of two groups, a sprite in both is not
// paired with itself: each pair is written in place and kept where its sprites differ.
void KeepRectangles(void* context, const vexlet_broadphase::Pair* pairs, size_t count) {
    const Found& f = *static_cast<const Found*>(context);
    const Slot* mine = f.mine->slots.data();
    const Slot* theirs = f.theirs->slots.data();
    std::vector<std::pair<Vexlet*, Vexlet*>>& out = *f.pairs;
    if (f.mine == f.theirs) {
        out.insert(out.end(), SpritesOf(pairs, mine, theirs),
                   SpritesOf(pairs + count, mine, theirs));
        return;
    }
    const size_t size = out.size();
    out.resize(size + count);
    std::pair<Vexlet*, Vexlet*>* o = out.data() + size;
    for (const vexlet_broadphase::Pair* p = pairs; p != pairs + count; ++p) {
        Vexlet* s = mine[p->a].sprite;
        Vexlet* t = theirs[p->b].sprite;
        *o = {s, t};
        o += s != t;
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

void KeepPixels(void* context, const vexlet_broadphase::Pair* pairs, size_t count) {
    const Found& f = *static_cast<const Found*>(context);
    for (const vexlet_broadphase::Pair* p = pairs; p != pairs + count; ++p) {
        Vexlet* s = f.mine->slots[f.mine->sweeping->sheetedSlots[p->a]].sprite;
        Vexlet* t = f.theirs->slots[f.theirs->sweeping->sheetedSlots[p->b]].sprite;
        if (s != t && s->SpriteHitPixel(t)) f.pairs->emplace_back(s, t);
    }
}

vexlet_broadphase::Report KeepBy(bool pixel) { return pixel ? KeepPixels : KeepRectangles; }

}  // namespace

int VexletGroup::Hits(std::vector<std::pair<Vexlet*, Vexlet*>>& pairs, SDL_bool pixel) {
    pairs.clear();
    if (!m_state) return 0;
    State& s = *m_state;
    Found found{&s, &s, &pairs};
    const bool byPixels = pixel == SDL_TRUE;
    try {
        vexlet_broadphase::BoxList& boxes = s.Read(byPixels);
        s.sweeping->sweep.Pairs(boxes, KeepBy(byPixels), &found);
    } catch (const std::bad_alloc&) {  // out of memory: the pairs found so far
    }
    return static_cast<int>(pairs.size());
}

int VexletGroup::Hits(VexletGroup& other, std::vector<std::pair<Vexlet*, Vexlet*>>& pairs,
                      SDL_bool pixel) {
    pairs.clear();
    if (!m_state || !other.m_state) return 0;
    State& s = *m_state;
    State& o = *other.m_state;
    Found found{&s, &o, &pairs};
    const bool byPixels = pixel == SDL_TRUE;
    try {
        vexlet_broadphase::BoxList& mine = s.Read(byPixels);
        vexlet_broadphase::BoxList& theirs = &o != &s ? o.Read(byPixels) : mine;
        s.sweeping->sweep.Pairs(mine, theirs, KeepBy(byPixels), &found);
    } catch (const std::bad_alloc&) {  // out of memory: the pairs found so far
    }
    return static_cast<int>(pairs.size());
}
