// The sweep's record of the frames it has met: a complete binary tree over fixed leaves holding
// each leaf's value (or kNone) and each node's maximum, so that every leaf of a prefix whose value
// exceeds a bound is found in O(log n) per leaf found.
#ifndef VEXLET_MAX_TREE_H
#define VEXLET_MAX_TREE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexlet_broadphase {

class MaxTree {
public:
    static constexpr int32_t kNone = -1;  // below every value

    // n leaves, all kNone. May throw std::bad_alloc while the tree grows.
    void Reset(size_t n) {
        m_leaves = 1;
        while (m_leaves < n) m_leaves *= 2;
        m_node.assign(2 * m_leaves, kNone);
    }

    // value >= 0. Stops as soon as an ancestor holds as much already.
    void Set(size_t leaf, int32_t value) {
        size_t i = m_leaves + leaf;
        m_node[i] = value;
        for (i /= 2; i >= 1 && m_node[i] < value; i /= 2) m_node[i] = value;
    }

    // Stops as soon as an ancestor's maximum stays as it was.
    void Unset(size_t leaf) {
        size_t i = m_leaves + leaf;
        m_node[i] = kNone;
        for (i /= 2; i >= 1; i /= 2) {
            const int32_t m = std::max(m_node[2 * i], m_node[2 * i + 1]);
            if (m_node[i] == m) break;
            m_node[i] = m;
        }
    }

    // Calls visit(leaf) for every leaf below end whose value is above bound, in increasing order;
    // visit may Unset the leaf it is given. Each subtree entered holds such a leaf, or lies on the
    // path to end: O(log n) per leaf found, and O(log n) more.
    template <typename Visit>
    void Above(size_t end, int32_t bound, Visit visit) {
        struct Span {
            size_t node, first, width;
        };
        Span stack[2 * kMaxDepth];
        int depth = 0;
        stack[depth++] = {1, 0, m_leaves};
        while (depth > 0) {
            const Span s = stack[--depth];
            if (s.first >= end || m_node[s.node] <= bound) continue;
            if (s.width == 1) {
                visit(s.first);
                continue;
            }
            const size_t half = s.width / 2;
            stack[depth++] = {2 * s.node + 1, s.first + half, half};
            stack[depth++] = {2 * s.node, s.first, half};
        }
    }

private:
    static constexpr int kMaxDepth = 64;  // levels of a tree of size_t leaves, and to spare
    size_t m_leaves = 1;
    std::vector<int32_t> m_node;  // 1-based: node i's children are 2i and 2i + 1
};

}  // namespace vexlet_broadphase

#endif
