// Draw's own painting: whether a blit of a sheet or a shadow onto a target can be painted exactly
// as SDL 1.2's software blit paints it, and the painting itself through the kernels.
#ifndef VEXLET_PAINTER_H
#define VEXLET_PAINTER_H

#include <SDL.h>

namespace vexlet_painter {

// Paints the rectangle from of src at (x, y) on target, clipped to src and to the target's clip
// rectangle, with src's colour key and per-surface alpha, as SDL_BlitSurface would, and returns
// true; or declines, painting nothing, and returns false when SDL must blit it instead:
// - a hardware surface, one run-length encoded or that asked to be (SDL_RLEACCEL given to
//   SDL_SetColorKey or SDL_SetAlpha: SDL encodes it at its first blit and then paints it its own
//   way), a locked one, or a lock that fails;
// - formats that differ, that have an alpha channel or a palette, or that the kernels do not
//   paint; an unkeyed source;
// - where the kernels would cost more than SDL's blit, as counted by scripts/count-draw: on a
//   build without vector kernels (paint.h), every format but RGB 565, RGB 555 and 32-bit xRGB and
//   xBGR, and rows that do not start on a whole pixel. There SDL's generic blits run about as
//   many instructions as the general one-pixel path, and on ARMv5 half as many.
// A surface the caller locked is left to SDL only where SDL 1.2 says it is locked (its locked
// field): classic SDL does, and refuses to blit it; sdl12-compat keeps its locks to itself, so
// there the class paints a locked sheet or shadow that SDL_BlitSurface would refuse.
bool TryPaint(SDL_Surface* src, const SDL_Rect& from, SDL_Surface* target, int x, int y);

}  // namespace vexlet_painter

#endif
