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

    // Calls visit(leaf) for every leaf below end whose value is above bound, from the last down;
    // visit may Unset the leaf it is given. Each leaf is found by a climb to the nearest left
    // sibling that holds one and a descent into it, and the search ends with a climb to the root:
    // O(log n) per leaf found, and O(log n) more.
    template <typename Visit>
    void Above(size_t end, int32_t bound, Visit visit) {
        while (end > 0) {
            size_t v = m_leaves + end - 1;
            if (m_node[v] <= bound) {
                for (;;) {
                    if (v == 1) return;
                    if ((v & 1) && m_node[v - 1] > bound) {  // a right child's left sibling
                        --v;
                        break;
                    }
                    v /= 2;
                }
                while (v < m_leaves) v = m_node[2 * v + 1] > bound ? 2 * v + 1 : 2 * v;
            }
            end = v - m_leaves;
            visit(end);
        }
    }

private:
    size_t m_leaves = 1;
    std::vector<int32_t> m_node;  // 1-based: node i's children are 2i and 2i + 1
};

}  // namespace vexlet_broadphase

#endif
