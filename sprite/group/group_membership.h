// A sprite's record of the groups it is in, which it leaves when destroyed: the first group in the
// record itself, as a sprite is in one group most often, the others in a GroupSet. Made on the
// sprite's first Add and freed with the sprite.
#ifndef VEXLET_GROUP_MEMBERSHIP_H
#define VEXLET_GROUP_MEMBERSHIP_H

#include "Vexlet.h"
#include "group/group_set.h"

namespace vexlet_group {

struct Membership {
    Entry first{nullptr, nullptr};
    GroupSet* more = nullptr;

    // The sprite's record; when it has none, a new one if make, else null. Null too when memory
    // runs out.
    static Membership* Of(Vexlet* sprite, bool make);
    // Where the sprite keeps its record, for fetching it into the cache ahead of a walk.
    static const void* Place(const Vexlet* sprite) {
        return &static_cast<const Hook*>(sprite)->m_groups;
    }
    // For the sprite's destructor: leaves every group and frees the record.
    static void LeaveEveryGroup(Vexlet* sprite);
    // The sprite's pointer to its record, kept in its Hook base.
    static Membership*& Held(Vexlet* sprite) { return static_cast<Hook*>(sprite)->m_groups; }

    Entry* Find(const State* g) {
        if (first.group == g) return &first;
        return more ? more->Find(g) : nullptr;
    }
    // Room for one more group; false when memory runs out, the record as it was.
    bool Room();
    void Record(Entry e);  // after Room
    void Erase(Entry* e);  // an entry Find gave
};

}  // namespace vexlet_group

#endif
