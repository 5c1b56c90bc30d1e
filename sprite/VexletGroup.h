// VexletGroup: many sprites drawn together and tested for collisions all at once, in time that
// grows about linearly with their number and the pairs found, in any layout: frames are swept along
// x within horizontal bands as tall as the common frames (sprites much taller than most are
// matched apart, band by band), in the order kept from the last call.
//
// A group holds pointers to sprites it does not own. A sprite destroyed while in groups leaves
// them all; a group destroyed first leaves its sprites as they were. Failures are results: when
// memory runs out, Add adds nothing and Hits reports the pairs it had room for.
#ifndef VEXLET_GROUP_H
#define VEXLET_GROUP_H

#include <memory>
#include <utility>
#include <vector>

#include "Vexlet.h"

class VexletGroup {
public:
    VexletGroup();
    ~VexletGroup();  // forgets its sprites; destroys none
    VexletGroup(const VexletGroup&) = delete;
    VexletGroup& operator=(const VexletGroup&) = delete;

    // Add and Remove take constant time (on average: each sprite hashes its groups), however many
    // groups a sprite is in.
    void Add(Vexlet* sprite);     // nothing for null or a sprite already in the group
    void Remove(Vexlet* sprite);  // nothing for a sprite not in the group
    void Clear();
    int Size() const;
    // In the order of Add; null outside 0 .. Size() - 1. Constant time without gaps, and within a
    // few places of the last answer (as a loop through At() asks, removing as it goes or not);
    // O(log Size()) for a jump while removed sprites leave gaps. Removing the sprite at i moves
    // each later one down by one and leaves the earlier ones where they are, so a loop from
    // Size() - 1 down may remove as it goes, and one from 0 up steps on only past the sprites it
    // keeps; either costs O(Size()) in all.
    Vexlet* At(int i) const;

    // Draws every sprite, in the order of Add.
    void Draw(SDL_Surface* target, long worldX, long worldY);

    // Every pair of this group's sprites whose frames touch (SpriteHit) or, with pixel, whose
    // opaque pixels meet (SpriteHitPixel). Each pair once, as (added earlier, added later), in
    // no particular order. Replaces the contents of pairs; returns its size.
    int Hits(std::vector<std::pair<Vexlet*, Vexlet*>>& pairs, SDL_bool pixel = SDL_FALSE);
    // Every pair (a sprite of this group, a sprite of other) that touches or, with pixel, meets;
    // a sprite in both groups is never paired with itself.
    int Hits(VexletGroup& other, std::vector<std::pair<Vexlet*, Vexlet*>>& pairs,
             SDL_bool pixel = SDL_FALSE);

private:
    friend class Vexlet;  // a sprite that goes leaves its groups

    struct Slot {
        Vexlet* sprite;  // null once the sprite has left, until the lists close up
        Vexlet::GroupLink* link;
    };
    // How the world is cut into bands for one call: bands 2^shift high, and the sprites of frames
    // taller than that (band kTall) matched apart.
    struct Bands {
        int shift;
        long long widest;  // of the frames in bands
    };
    // A rectangle as the sweep reads it: as 32-bit offsets from one sprite's corner (C int), or
    // whole (long long) for sprites spread over more than 2^31 pixels.
    template <typename C>
    struct Box {
        C left, top, right, bottom;
        int band;        // its horizontal band of the world, or kTall
        int index : 31;  // the slot of its sprite
        int side : 1;    // 0: this group, -1: the other one (Hits(other))
    };
    template <typename C>
    struct Lists {
        std::vector<Box<C>>& rects;
        std::vector<Box<C>>& boxes;
    };

    static void LeaveAll(Vexlet* sprite);  // for the sprite's destructor
    void Forget(Vexlet::GroupLink* link);  // the link is out of the sprite's set already
    void CloseUp() const;
    void Count(size_t slot, int change) const;  // the live slots' tree, for At()
    bool Corner(long long* x0, long long* y0) const;
    template <typename B>
    bool Read(std::vector<B>& rects, long long x0, long long y0);
    template <typename B>
    Bands Measure(const std::vector<B>& a, const std::vector<B>* b);
    template <typename B>
    static void Band(std::vector<B>& rects, Bands& bands);
    template <typename B>
    void Sort(const std::vector<B>& rects, std::vector<B>& boxes, std::vector<int>& order);
    template <typename B, typename Report>
    static void Sweep(const B* first, const B* last, Report report);
    template <typename B, typename Report>
    void Match(std::vector<B>& boxes, const Bands& bands, std::vector<B>& scratch, Report report);
    template <typename B, typename Report>
    void SweepBands(const B* first, const B* last, std::vector<B>& merged, Report report);
    struct BandStart {
        int band;
        size_t at;  // of the band's first box
    };
    template <typename B, typename Report>
    static void MatchTall(const B* first, const BandStart* starts, const BandStart* end,
                          const B& tall, const Bands& bands, Report report);

    // A sprite's record of its groups.
    static Vexlet::GroupEntry* EntryIn(Vexlet* sprite, const VexletGroup* group);
    static bool RoomIn(Vexlet* sprite);
    static void Enter(Vexlet* sprite, Vexlet::GroupEntry e);
    static void Leave(Vexlet* sprite, Vexlet::GroupEntry* e);
    Vexlet::GroupLink* NewLink();
    void FreeLink(Vexlet::GroupLink* link);

    // Closing up the empty slots changes no answer, so it may happen in a const call.
    mutable std::vector<Slot> m_slots;  // in the order of Add
    // Links come from chunks that the group owns, through a free list.
    std::vector<std::unique_ptr<Vexlet::GroupLink[]>> m_chunks;
    Vexlet::GroupLink* m_freeLinks = nullptr;
    // A Fenwick tree of the live slots, 1-based, so that At() finds the i-th in O(log n); and the
    // last answer, from which a walk through At() goes on in constant time.
    mutable std::vector<int> m_live;
    struct Cursor {
        size_t rank, slot;
        bool valid;
    };
    mutable Cursor m_cursor{0, 0, false};
    // The tree is built only when a search needs it, and kept up to date from then on until the
    // slots close up: adding sprites, or a walk through At() that removes as it goes, never pays
    // for it.
    mutable bool m_treeValid = false;
    bool Walk(int direction, size_t* slot) const;
    void Ahead(size_t slot, int direction) const;
    bool BuildTree() const;
    // The slots as last sorted, one order for each kind of call, so that a game that calls both
    // each frame re-sorts each from nearly sorted.
    enum { kOwn, kPaired };  // Hits(); Hits(other)
    mutable std::vector<int> m_order[2];
    mutable size_t m_empty = 0;  // slots whose sprite has left
    std::vector<Box<int>> m_rects, m_boxes, m_merged, m_scratch;
    std::vector<Box<long long>> m_wideRects, m_wideBoxes, m_wideMerged, m_wideScratch;
    std::vector<BandStart> m_bandStarts;  // of the boxes in bands, for the tall frames
};

#endif
