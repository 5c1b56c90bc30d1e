// VexletGroup: many sprites drawn together and tested for collisions all at once, in time that
// grows about linearly with their number instead of with the number of pairs: their frames are
// swept along x, within horizontal bands of the world, in the order kept from the last call.
//
// A group holds pointers to sprites it does not own. A sprite destroyed while in groups leaves
// them all; a group destroyed first leaves its sprites as they were. Failures are results: when
// memory runs out, Add adds nothing and Hits reports the pairs it had room for.
#ifndef VEXLET_GROUP_H
#define VEXLET_GROUP_H

#include <utility>
#include <vector>

#include "Vexlet.h"

class VexletGroup {
public:
    VexletGroup();
    ~VexletGroup();  // forgets its sprites; destroys none
    VexletGroup(const VexletGroup&) = delete;
    VexletGroup& operator=(const VexletGroup&) = delete;

    void Add(Vexlet* sprite);     // nothing for null or a sprite already in the group
    void Remove(Vexlet* sprite);  // nothing for a sprite not in the group
    void Clear();
    int Size() const;
    Vexlet* At(int i) const;  // in the order of Add; null outside 0 .. Size() - 1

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
    // A rectangle as the sweep reads it: as 32-bit offsets from one sprite's corner (C int), or
    // whole (long long) for sprites spread over more than 2^31 pixels.
    template <typename C>
    struct Box {
        C left, top, right, bottom;
        int band;   // its horizontal band of the world, in Hits() of one group
        int index;  // the slot of its sprite
        int side;   // 0: this group, 1: the other one (Hits(other))
    };
    template <typename C>
    struct Lists {
        std::vector<Box<C>>& rects;
        std::vector<Box<C>>& boxes;
    };

    static void LeaveAll(Vexlet* sprite);  // for the sprite's destructor
    static Vexlet::GroupLink* Unlink(Vexlet::GroupLink** list, const VexletGroup* group);
    void Forget(Vexlet::GroupLink* link);  // the link is out of the sprite's list already
    void CloseUp() const;
    bool Corner(long long* x0, long long* y0) const;
    template <typename B>
    bool Read(std::vector<B>& rects, long long x0, long long y0);
    template <typename B>
    void Sort(const std::vector<B>& rects, std::vector<B>& boxes, std::vector<int>& order);
    static void Band(std::vector<Box<int>>& rects);
    template <typename B, typename Report>
    static void Sweep(const B* first, const B* last, Report report);
    template <typename B, typename Report>
    static void Sweep(const std::vector<B>& boxes, Report report);
    template <typename Report>
    void SweepBands(const std::vector<Box<int>>& boxes, Report report);

    // Closing up the empty slots changes no answer, so it may happen in a const call.
    mutable std::vector<Slot> m_slots;  // in the order of Add
    // The slots as last sorted, one order for each kind of call, so that a game that calls both
    // each frame re-sorts each from nearly sorted.
    enum { kByBand, kByEdge };  // Hits(); Hits(other), where bands are not used
    mutable std::vector<int> m_order[2];
    mutable size_t m_empty = 0;                        // slots whose sprite has left
    std::vector<Box<int>> m_rects, m_boxes, m_merged;  // by slot, sorted, both groups sorted
    std::vector<Box<long long>> m_wideRects, m_wideBoxes, m_wideMerged;
};

#endif
