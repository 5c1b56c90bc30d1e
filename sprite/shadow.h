// The drop shadow's surface: a copy of a sheet's layout in which every pixel that is not the key
// is one grey, keyed by the same key and blended with a per-surface alpha.
#ifndef VEXLET_SHADOW_H
#define VEXLET_SHADOW_H

#include <SDL.h>

namespace vexlet_shadow {

// A new shadow of sheet: its non-key pixels in the grey (shade, shade, shade), or the nearest grey
// whose value is not the key (*grey gets the value used), keyed by key and blended with alpha.
// Null when the surface cannot be made or filled, or at a depth other than 8, 15, 16, 24 or 32.
SDL_Surface* Cast(SDL_Surface* sheet, Uint32 key, Uint8 shade, Uint8 alpha, Uint32* grey);

}  // namespace vexlet_shadow

#endif
