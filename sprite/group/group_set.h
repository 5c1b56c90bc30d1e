// The groups a sprite is in beyond its first, each with its link there: a table of open
// addressing (a power of two of entries, at most three quarters full), so that a sprite joins and
// leaves a group by one probe of its own memory, however many groups it is in.
#ifndef VEXLET_GROUP_SET_H
#define VEXLET_GROUP_SET_H

#include <cstddef>
#include <cstdint>
#include <new>

namespace vexlet_group {

struct State;  // a group's private state, which also names the group here
struct Link;

// A group a sprite is in, and the sprite's link there; group null: an empty entry.
struct Entry {
    State* group;
    Link* link;
};

class GroupSet {
public:
    static constexpr size_t kFirstSize = 4;
    // A set of size entries (a power of two), or null when memory runs out. Free with Free.
    static GroupSet* Make(size_t size) {
        void* block = ::operator new(sizeof(GroupSet) + size * sizeof(Entry), std::nothrow);
        if (!block) return nullptr;
        GroupSet* set = new (block) GroupSet(size);
        for (size_t i = 0; i < size; ++i) new (&set->Entries()[i]) Entry{nullptr, nullptr};
        return set;
    }
    static void Free(GroupSet* set) { ::operator delete(set); }

    size_t Size() const { return m_mask + 1; }
    // Whether one more entry keeps the table at most three quarters full.
    bool HasRoom() const { return kFullness * (m_count + 1) <= kFullOf * Size(); }
    Entry& operator[](size_t i) { return Entries()[i]; }

    Entry* Find(const State* g) {
        for (size_t i = Home(g);; i = (i + 1) & m_mask) {
            if (Entries()[i].group == g) return &Entries()[i];
            if (!Entries()[i].group) return nullptr;
        }
    }
    void Insert(Entry e) {
        size_t i = Home(e.group);
        while (Entries()[i].group) i = (i + 1) & m_mask;
        Entries()[i] = e;
        ++m_count;
    }
    // Empties the entry, and moves back the entries after it that it stood between and their
    // home, so that every search still finds its group before an empty entry.
    void Erase(Entry* e) {
        size_t hole = static_cast<size_t>(e - Entries());
        for (size_t i = (hole + 1) & m_mask; Entries()[i].group; i = (i + 1) & m_mask) {
            const size_t home = Home(Entries()[i].group);
            // The entry may fill the hole when its home is not in (hole, i], cyclically.
            if (((i - home) & m_mask) >= ((i - hole) & m_mask)) {
                Entries()[hole] = Entries()[i];
                hole = i;
            }
        }
        Entries()[hole] = {nullptr, nullptr};
        --m_count;
    }

private:
    static constexpr size_t kFullness = 4, kFullOf = 3;  // at most 3 of 4 entries used
    static constexpr int kAlignBits = 4;                 // low bits the same for every object
    static constexpr uint64_t kFibonacci = 0x9e3779b97f4a7c15ull;  // 2^64 / the golden ratio
    static constexpr int kHashBits = 32;
    explicit GroupSet(size_t size) : m_count(0), m_mask(size - 1) {}
    // The entries follow the set in its block.
    Entry* Entries() { return reinterpret_cast<Entry*>(this + 1); }
    size_t Home(const State* g) const {
        // Fibonacci hashing of the address.
        const uint64_t h = (reinterpret_cast<uintptr_t>(g) >> kAlignBits) * kFibonacci;
        return static_cast<size_t>(h >> kHashBits) & m_mask;
    }
    size_t m_count;
    size_t m_mask;  // entries - 1
};

}  // namespace vexlet_group

#endif
