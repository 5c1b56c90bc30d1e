// A Fenwick tree that counts a group's live slots (1-based inside), so that the slot of the i-th
// live sprite is found in O(log n) while removed sprites leave gaps.
#ifndef VEXLET_LIVE_SLOTS_H
#define VEXLET_LIVE_SLOTS_H

#include <cstddef>
#include <vector>

namespace vexlet_group {

// The lowest set bit of i kept alone (i & -i): the span of node i of a Fenwick tree.
inline size_t IsolateLowestBit(size_t i) { return i & (~i + 1); }

class LiveSlots {
public:
    // The tree of n slots, live where live(slot); in linear time. May throw std::bad_alloc.
    template <typename Live>
    void Build(size_t n, Live live) {
        m_count.resize(n);
        for (size_t i = 1; i <= n; ++i) m_count[i - 1] = live(i - 1) ? 1 : 0;
        for (size_t i = 1; i <= n; ++i)
            if (const size_t up = i + IsolateLowestBit(i); up <= n)
                m_count[up - 1] += m_count[i - 1];
    }
    // One more slot, live: its node counts itself and the nodes it covers. May throw
    // std::bad_alloc, the tree as it was.
    void Grow() {
        const size_t i = m_count.size() + 1;
        int covered = 1;
        for (size_t j = i - 1; j > i - IsolateLowestBit(i); j -= IsolateLowestBit(j))
            covered += m_count[j - 1];
        m_count.push_back(covered);
    }
    void Shrink(size_t n) { m_count.resize(n); }
    void Count(size_t slot, int change) {
        for (size_t i = slot + 1; i <= m_count.size(); i += IsolateLowestBit(i))
            m_count[i - 1] += change;
    }
    // The slot before which exactly rank live slots stand, and which is live.
    size_t Find(int rank) const {
        size_t at = 0;
        size_t step = 1;
        while (step * 2 <= m_count.size()) step *= 2;
        for (; step > 0; step /= 2)
            if (at + step <= m_count.size() && m_count[at + step - 1] <= rank) {
                at += step;
                rank -= m_count[at - 1];
            }
        return at;
    }
    void Clear() { m_count.clear(); }

private:
    std::vector<int> m_count;
};

}  // namespace vexlet_group

#endif
