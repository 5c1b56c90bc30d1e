// A group's links, one for each sprite in it (the sprite's slot, which the group renumbers when it
// closes up): handed out from chunks that the group owns, through a free list.
#ifndef VEXLET_LINK_CHUNKS_H
#define VEXLET_LINK_CHUNKS_H

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace vexlet_group {

struct Link {
    size_t slot;
    Link* nextFree;
};

class LinkChunks {
public:
    // A link, or null when memory runs out.
    Link* New() {
        if (!m_free && !Grow()) return nullptr;
        Link* link = m_free;
        m_free = link->nextFree;
        return link;
    }
    void Recycle(Link* link) {
        link->nextFree = m_free;
        m_free = link;
    }

private:
    // Chunks double from kFirstChunk links up to kLargestChunk: a group of one sprite stays small.
    static constexpr size_t kFirstChunk = 2;
    static constexpr size_t kDoublings = 7;  // so the largest chunk holds 256 links
    bool Grow() {
        const size_t size = kFirstChunk << std::min(m_chunks.size(), kDoublings);
        std::unique_ptr<Link[]> chunk(new (std::nothrow) Link[size]);
        if (!chunk) return false;
        try {
            m_chunks.push_back(std::move(chunk));
        } catch (const std::bad_alloc&) {
            return false;
        }
        Link* links = m_chunks.back().get();
        for (size_t i = 0; i < size; ++i) Recycle(&links[i]);
        return true;
    }
    std::vector<std::unique_ptr<Link[]>> m_chunks;
    Link* m_free = nullptr;
};

}  // namespace vexlet_group

#endif
