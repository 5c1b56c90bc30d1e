// A sort order of a list's indices by one key, kept from one call to the next: items that moved a
// little since the last sort are put back in place by an insertion sort in about linear time, and
// an order that no longer holds is sorted afresh by radix, in linear time too.
#ifndef VEXLET_KEPT_ORDER_H
#define VEXLET_KEPT_ORDER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexlet_broadphase {

// One index of the list and its key as at the last sort; an order may carry more of the item.
struct Keyed {
    int64_t key;
    uint32_t index;
};

template <typename Item>
bool ByKey(const Item& a, const Item& b) {
    return a.key < b.key;
}

// Item: a Keyed, or a struct with the same two fields and more.
template <typename Item>
class KeptOrder {
public:
    // Sorts indices 0 .. n - 1 by the key that fill(item) writes into the item of item.index,
    // whose data at(index) points at (read a few items ahead, so that it is in cache by then),
    // starting from the last order: indices new since then join it at its end, indices no longer
    // below n leave it. The insertion sort's moves are budgeted at a few per item; past the budget
    // the order has changed too much for it, and it is sorted afresh (SortAll). May throw
    // std::bad_alloc while the list grows.
    template <typename Fill, typename At>
    void Sort(size_t n, Fill fill, At at) {
        if (m_order.size() > n)
            m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                         [n](const Item& k) { return k.index >= n; }),
                          m_order.end());
        for (size_t i = m_order.size(); i < n; ++i) {
            m_order.emplace_back();
            m_order.back().index = static_cast<uint32_t>(i);
        }
        // One pass: each item is filled, then moved back to its place among the ones before it.
        // The list is read in the last order, which is not its own: its items are fetched into
        // the cache some way ahead, so that the reads seldom wait for memory.
        const size_t size = m_order.size();
        size_t budget = kMovesPerItem * n + kMovesAtLeast;
        bool sorted = true;
        for (size_t k = 0; k < size; ++k) {
#if defined(__GNUC__)
            if (k + kAhead < size) __builtin_prefetch(at(m_order[k + kAhead].index));
#endif
            fill(m_order[k]);
            if (k == 0 || !sorted || !ByKey(m_order[k], m_order[k - 1])) continue;  // in place
            const Item x = m_order[k];
            size_t j = k;
            for (; j > 0 && ByKey(x, m_order[j - 1]) && budget > 0; --j, --budget)
                m_order[j] = m_order[j - 1];
            m_order[j] = x;
            // Out of moves: the order has changed too much for this; the rest is filled alone.
            if (j > 0 && ByKey(x, m_order[j - 1])) sorted = false;
        }
        if (!sorted) SortAll();
    }

    // Renames each index i to to(i), or drops it where to(i) is negative: the list closed up.
    template <typename To>
    void Renumber(To to) {
        size_t kept = 0;
        for (const Item& k : m_order)
            if (const long long t = to(k.index); t >= 0) {
                m_order[kept] = k;
                m_order[kept++].index = static_cast<uint32_t>(t);
            }
        m_order.resize(kept);
    }

    const Item* begin() const { return m_order.data(); }
    const Item* end() const { return m_order.data() + m_order.size(); }
    size_t size() const { return m_order.size(); }

private:
    // The whole order sorted afresh, when it has changed too much for the insertion sort: by
    // radix, a byte of the key a pass from the lowest, skipping the bytes that all keys share
    // (most, for keys within a few million of each other); below kRadixFrom items, by
    // comparison, which needs no memory. Neither calls a function per comparison.
    void SortAll() {
        const size_t n = m_order.size();
        if (n < kRadixFrom) {
            std::sort(m_order.begin(), m_order.end(),
                      [](const Item& a, const Item& b) { return ByKey(a, b); });
            return;
        }
        constexpr int kBytes = 8;
        constexpr size_t kValues = 256;
        // The keys as unsigned numbers of the same order.
        const auto digit = [](const Item& x, int byte) {
            return static_cast<size_t>(
                (static_cast<uint64_t>(x.key) ^ (uint64_t{1} << 63)) >> (8 * byte) & 0xff);
        };
        std::vector<size_t>& count = m_counts;
        count.assign(kBytes * kValues, 0);
        for (const Item& x : m_order)
            for (int byte = 0; byte < kBytes; ++byte) ++count[byte * kValues + digit(x, byte)];
        m_scratch.resize(n);
        for (int byte = 0; byte < kBytes; ++byte) {
            size_t* c = &count[byte * kValues];
            if (c[digit(m_order[0], byte)] == n) continue;  // every key has this byte
            size_t at = 0;
            for (size_t v = 0; v < kValues; ++v) {
                const size_t here = c[v];
                c[v] = at;
                at += here;
            }
            for (const Item& x : m_order) m_scratch[c[digit(x, byte)]++] = x;
            m_order.swap(m_scratch);
        }
    }

    static constexpr size_t kRadixFrom = 512;
    std::vector<Item> m_scratch;  // the radix sort's other half, kept
    std::vector<size_t> m_counts;
    static constexpr size_t kMovesPerItem = 4;
    static constexpr size_t kMovesAtLeast = 64;
    static constexpr size_t kAhead = 16;  // items fetched ahead of the one read
    std::vector<Item> m_order;
};

}  // namespace vexlet_broadphase

#endif
