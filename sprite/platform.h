// What the class needs of SDL that Emscripten's SDL 1.2 does otherwise: in a browser, surfaces
// are 32-bit RGBA canvases that keep no colour key and no per-surface alpha of their own, and
// images load only by name from the preloaded files. Everywhere else these are SDL 1.2's calls.
#ifndef VEXLET_PLATFORM_H
#define VEXLET_PLATFORM_H

#include <SDL.h>

#include "paint/paint.h"

namespace vexlet_platform {

// The pixel value that the masks, the pixel tests and the shadow take as transparent in s: its
// colour key. In the browser the key is baked into the alpha channel, and a canvas reads a
// pixel of alpha 0 back as the value 0, so there 0 is the key of every surface.
inline Uint32 Key(const SDL_Surface* s);

// Keys s with key for SDL's blits, and marks it keyed (SDL_SRCCOLORKEY). In the browser, where
// blits ignore colour keys, the key's pixels are made transparent (alpha 0) instead: this cannot
// be undone, so a second key adds to the first there; a surface that cannot be locked there is
// left as it was, unkeyed. SDL's own call on the desktop takes no lock and does not fail on a
// surface.
void SetKey(SDL_Surface* s, Uint32 key);

// The per-surface alpha that SDL blends s with; false where SDL keeps it out of the surface's
// reach (the browser's SDL keeps it in JavaScript).
inline bool BlendAlpha(const SDL_Surface* s, Uint8* alpha);

// Whether the class may paint into target's pixels itself on the desktop's terms (paint/painter.h).
// Never in the browser, where every surface asks a lock that copies its canvas out and back:
// there the class paints only into a screen the program holds locked (AskLockedScreen).
inline bool Paintable(const SDL_Surface* target);

#ifdef __EMSCRIPTEN__
// In the browser every SDL blit is a canvas drawImage, some microseconds each. While the program
// holds SDL's screen locked (SDL_LockSurface, which copies the canvas into its pixels once; the
// unlock copies them back, opaque), the class paints its keyed sheets and shadows into those
// pixels instead. This is what a Draw's blits need to know for that: for each of its two sources
// (the shadow, the sheet), the alpha, 0 to 255, that SDL would blit it with (its SDL_SetAlpha),
// -1 where target is not that screen held locked or the source is null; and the target's clip
// rectangle, which Emscripten's SDL keeps out of the surface.
// Emscripten's SDL keeps all of it in JavaScript, and a call there costs about what painting a
// small frame does, so the answers are kept until JavaScript changes one of them: a lock or an
// unlock, an alpha, a clip rectangle, a surface made or freed (the first ask sets JavaScript to
// count each such change). A pass that locks the screen once and draws a thousand sprites asks
// JavaScript once for each sheet and shadow, not once a Draw.
struct LockedScreen {
    int alpha[2];
    SDL_Rect clip;
};
LockedScreen AskLockedScreen(const SDL_Surface* first, const SDL_Surface* second,
                             const SDL_Surface* target);

// How often AskLockedScreen has called into JavaScript, for the browser test's check.
unsigned long JavaScriptAsks();

// The layout of every surface's pixels in the browser, as the kernels (paint/paint.h) paint them: a
// byte each of red, green, blue from the lowest, then alpha, which the kernels clear and the
// screen's unlock makes opaque. A key's pixels read 0 (Key).
inline constexpr vexlet_paint::Format kCanvasFormat = {4, {0, 8, 16}, {0, 0, 0}};
#endif

// The first bytes of a file and its size, for the loader's checks of its headers.
struct FileHead {
    long size = -1;  // -1 when unknown
    long got = 0;    // bytes read into bytes
    Uint8 bytes[34] = {};
};

// Why a file's head is refused ("is not a BMP file"), to follow its name; null to accept it.
using Refusal = const char* (*)(const FileHead&);

// Loads the BMP image filename once refusal(head) has nothing against it; null otherwise, with
// SDL's error set and naming the file.
SDL_Surface* LoadBmp(const char* filename, Refusal refusal);

// A copy of image in the display's format (in the browser, the only format: 32-bit RGBA).
SDL_Surface* ToDisplayFormat(SDL_Surface* image);

// Inline: the pixel tests and Draw ask these on every call.
#ifdef __EMSCRIPTEN__
inline Uint32 Key(const SDL_Surface*) { return 0; }
inline bool BlendAlpha(const SDL_Surface*, Uint8*) { return false; }
inline bool Paintable(const SDL_Surface* target) {
    static_cast<void>(target);  // Emscripten's SDL_MUSTLOCK does not look at it
    return !SDL_MUSTLOCK(target);
}
#else
inline Uint32 Key(const SDL_Surface* s) { return s->format->colorkey; }
inline bool BlendAlpha(const SDL_Surface* s, Uint8* alpha) {
    *alpha = s->format->alpha;
    return true;
}
inline bool Paintable(const SDL_Surface*) { return true; }
#endif

}  // namespace vexlet_platform

#endif
