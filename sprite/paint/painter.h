// Draw's choice for each blit of a sheet or a shadow: paint it itself, exactly as SDL 1.2's
// software blit paints it, through the kernels (paint.h), or leave it to SDL_BlitSurface.
#ifndef VEXLET_PAINTER_H
#define VEXLET_PAINTER_H

#include <SDL.h>

#include "base/depth.h"
#include "paint/paint.h"

namespace vexlet_draw {

// What painting needs of a surface drawn from, worked out once from its format and kept with its
// record: the depth's facts (bytes, the key bits a pixel holds), the kernels' format and its id,
// and the widest kernels' pair for that id. It describes surface only; a surface that is not
// that one is described again.
struct Source {
    const SDL_Surface* surface = nullptr;
    const vexlet_depth::Depth* depth = nullptr;
    bool paints = false;   // whether this format is ever painted (else SDL blits it always)
    Uint32 masks[4] = {};  // red, green, blue and alpha, as a target of the same format has them
    vexlet_paint::Format format = {};
    vexlet_paint::KeyedCopy copy = nullptr;
    vexlet_paint::KeyedBlend blend = nullptr;

    void Describe(const SDL_Surface* s);
};

// Paints the rectangle from of src at (x, y) on target, clipped to src and to the target's clip
// rectangle, with src's colour key and per-surface alpha, as SDL_BlitSurface would, and returns
// true; or declines, painting nothing, and returns false when SDL must blit it instead:
// - a hardware surface, one run-length encoded or that asked to be (SDL_RLEACCEL given to
//   SDL_SetColorKey or SDL_SetAlpha: SDL encodes it at its first blit and then paints it its own
//   way), a locked one, or a lock that fails;
// - formats that differ, that have an alpha channel or a palette, or that the kernels do not
//   paint; an unkeyed source;
// - rows that do not start on a whole pixel (an odd pitch at 16 bits, through
//   SDL_CreateRGBSurfaceFrom): classic SDL's 16-bit keyed copy drifts a byte a row there, which
//   the kernels do not copy;
// - where the kernels would cost more than SDL's blit, as counted by scripts/count-draw: on a
//   build without vector kernels, every format but RGB 565, RGB 555 and 32-bit xRGB and xBGR.
//   There SDL's generic blits run about as many instructions as the general one-pixel path, and
//   on ARMv5 half as many.
// A surface the caller locked is left to SDL only where SDL 1.2 says it is locked (its locked
// field): classic SDL does, and refuses to blit it; sdl12-compat keeps its locks to itself, so
// there the class paints a locked sheet or shadow that SDL_BlitSurface would refuse.
// known, when not null, is src's description, made again where it describes another surface.
bool TryPaint(SDL_Surface* src, const SDL_Rect& from, SDL_Surface* target, int x, int y,
              Source* known = nullptr);

#ifdef __EMSCRIPTEN__
// One of a Draw's blits: the rectangle from of src at (x, y); a null src is no blit.
struct Blit {
    SDL_Surface* src;
    SDL_Rect from;
    int x, y;
};

// A Draw's blits in the browser, the shadow's then the frame's: each painted into the locked
// screen where paint is true and TryPaint's rules there allow, else blit by SDL_BlitSurface. The
// locked screen is asked about both sources in one call into JavaScript.
void PaintOrBlit(const Blit (&blits)[2], bool paint, SDL_Surface* target);
#endif

}  // namespace vexlet_draw

#endif
