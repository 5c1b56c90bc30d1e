// Draw's own painting: whether a blit of a sheet or a shadow onto a target can be painted exactly
// as SDL 1.2's software blit paints it, and the painting itself through the kernels.
#ifndef VEXLET_PAINTER_H
#define VEXLET_PAINTER_H

#include <SDL.h>

namespace vexlet_painter {

// Paints the rectangle from of src at (x, y) on target, clipped to src and to the target's clip
// rectangle, with src's colour key and per-surface alpha, as SDL_BlitSurface would. False, with
// nothing painted, when SDL must blit it instead: a hardware, run-length encoded or locked
// surface, formats that differ or that the kernels do not paint, an unkeyed source, or a lock
// that fails.
bool Blit(SDL_Surface* src, const SDL_Rect& from, SDL_Surface* target, int x, int y);

}  // namespace vexlet_painter

#endif
