// Direct access to a surface's pixels: the lock SDL asks for, taken only where it does, and the
// value of the first pixel.
#ifndef VEXLET_PIXEL_ACCESS_H
#define VEXLET_PIXEL_ACCESS_H

#include <SDL.h>

#include <cstring>

#include "byte_order.h"

namespace vexlet_pixels {

// Locks a surface only where SDL needs it for direct pixel access.
class PixelAccess {
public:
    explicit PixelAccess(SDL_Surface* s) : m_s(s), m_locked(SDL_MUSTLOCK(s) != 0) {
        if (m_locked && SDL_LockSurface(s) != 0) {
            m_locked = false;
            m_failed = true;
        }
    }
    ~PixelAccess() {
        if (m_locked) SDL_UnlockSurface(m_s);
    }
    PixelAccess(const PixelAccess&) = delete;
    PixelAccess& operator=(const PixelAccess&) = delete;
    bool ok() const { return !m_failed; }

private:
    SDL_Surface* m_s;
    bool m_locked;
    bool m_failed = false;
};

// Writes key where the sheet holds key and shade everywhere else, row by row through each

// The value of the surface's top-left pixel, read as the collision test reads pixels; false at a
// depth the class does not know.
inline bool ReadTopLeft(const SDL_Surface* s, Uint32* value) {
    const Uint8* p = static_cast<const Uint8*>(s->pixels);
    switch (s->format->BitsPerPixel) {
    case 8: *value = *p; return true;
    case 15:  // stored in 16-bit words, as the collision test reads them
    case 16: {
        Uint16 v;
        std::memcpy(&v, p, sizeof v);
        *value = v;
        return true;
    }
    case 24: *value = vexlet_bytes::Read24(p); return true;
    case 32: std::memcpy(value, p, sizeof *value); return true;
    default: return false;
    }
}

}  // namespace vexlet_pixels

#endif
