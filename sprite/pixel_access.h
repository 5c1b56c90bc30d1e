// Direct access to surfaces' pixels: the locks it needs (where SDL asks for them, or always), and
// the value of the first pixel.
#ifndef VEXLET_PIXEL_ACCESS_H
#define VEXLET_PIXEL_ACCESS_H

#include <SDL.h>

#include "base/depth.h"

namespace vexlet_pixels {

// Which surfaces a lock guard locks.
enum class LockPolicy {
    kWhereSdlMust,  // only where SDL_MUSTLOCK says direct access needs it
    kAlways,        // every one, as the pixel-exact collision test does around its reads
};

// Locks the first surface, then the second unless it is null or the first, under the policy, and
// unlocks what it locked in the same order when it goes. When a lock fails nothing stays locked
// and ok() is false.
template <LockPolicy kPolicy>
class SurfaceLocks {
public:
    explicit SurfaceLocks(SDL_Surface* first, SDL_Surface* second = nullptr) {
        if (!Take(first, &m_first)) return;
        if (second != first && !Take(second, &m_second)) {
            if (m_first) SDL_UnlockSurface(m_first);
            m_first = nullptr;
            return;
        }
        m_ok = true;
    }
    ~SurfaceLocks() {
        if (m_first) SDL_UnlockSurface(m_first);
        if (m_second) SDL_UnlockSurface(m_second);
    }
    SurfaceLocks(const SurfaceLocks&) = delete;
    SurfaceLocks& operator=(const SurfaceLocks&) = delete;
    bool ok() const { return m_ok; }

private:
    // Locks s where the policy says, and keeps it in *held to unlock; false when the lock fails.
    static bool Take(SDL_Surface* s, SDL_Surface** held) {
        if (!s || (kPolicy == LockPolicy::kWhereSdlMust && !SDL_MUSTLOCK(s))) return true;
        if (SDL_LockSurface(s) != 0) return false;
        *held = s;
        return true;
    }

    SDL_Surface* m_first = nullptr;  // the surfaces this guard locked, in order, or null
    SDL_Surface* m_second = nullptr;
    bool m_ok = false;
};

// Direct access to a surface's pixels: locked only where SDL needs it.
using PixelAccess = SurfaceLocks<LockPolicy::kWhereSdlMust>;

// The value of the surface's top-left pixel, read as the collision test reads pixels; false at a
// depth the class does not know.
inline bool ReadTopLeft(const SDL_Surface* s, Uint32* value) {
    const vexlet_depth::Depth* depth = vexlet_depth::Find(s->format->BitsPerPixel);
    if (!depth) return false;
    *value = depth->read(static_cast<const Uint8*>(s->pixels));
    return true;
}

}  // namespace vexlet_pixels

#endif
