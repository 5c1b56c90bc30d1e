// VexletGroup: many sprites drawn together and tested for collisions all at once, in time
// O((N + P) log N) for N sprites and P pairs of touching frames, in any layout: the frames are
// read by strips of the world where they are roomy there, and swept along x or y elsewhere, kept
// sorted from the last call, against a tree of the frames met so far where many are met at once
// (sprite/group/broadphase.h). By rectangles P is the pairs found; by pixels it is the touching
// frames of the sprites that may have an opaque pixel (a frame cell, and a frame that a current
// mask does not show clear), each a pixel test, whether their pixels meet or not.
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

namespace vexlet_group {
struct State;
}

class VEXLET_API VexletGroup {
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
    // Membership, slots, links and the sweep's lists; made on the first Add.
    std::unique_ptr<vexlet_group::State> m_state;
};

#endif
