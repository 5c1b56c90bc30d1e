// The SDL-free rectangle of the collision geometry, in whole world pixels: a sprite's frame as the
// class's collision tests read it (frame_rect.h) and a box of the group's broad phase
// (group/broadphase.h) are this one type, with its one test of contact.
#ifndef VEXLET_WORLD_RECT_H
#define VEXLET_WORLD_RECT_H

#include <cstdint>

namespace vexlet_geometry {

// A closed rectangle, 64 bits even where long has 32: rectangles that overlap or share an edge
// touch, as in SpriteHit. One of negative size (right < left or bottom < top) touches what the
// same formula says it touches: a rectangle that spans it from its right edge to its left (or
// bottom to top). Aligned to its size, so that one read by index, as the broad phase's sorts read
// them, takes one cache line.
struct alignas(32) Rect {
    int64_t left, top, right, bottom;
};

inline bool Apart(const Rect& a, const Rect& b) {
    return a.top > b.bottom || a.bottom < b.top || a.right < b.left || a.left > b.right;
}

}  // namespace vexlet_geometry

#endif
