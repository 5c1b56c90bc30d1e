#include "painter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "paint.h"
#include "paint_formats.h"
#include "pixel_access.h"
#include "platform.h"

namespace vexlet_painter {

namespace {

// SDL_RLEACCELOK: asked for run-length encoding, which SDL does at the surface's first blit.
constexpr Uint32 kNotPlain = SDL_HWSURFACE | SDL_HWACCEL | SDL_RLEACCEL | SDL_RLEACCELOK;

bool SameFormat(const SDL_PixelFormat* a, const SDL_PixelFormat* b) {
    return a->BitsPerPixel == b->BitsPerPixel && a->BytesPerPixel == b->BytesPerPixel &&
           a->Rmask == b->Rmask && a->Gmask == b->Gmask && a->Bmask == b->Bmask &&
           a->Amask == b->Amask;
}

// How the kernels paint a format: not at all (a format with alpha, or one they do not know), as
// one of the common layouts that paint_formats.h paints one pixel at a time, or otherwise.
enum class Kind { kNone, kCommon, kOther };

// A format's losses and shifts, the eight bytes from Rloss to Ashift of SDL_PixelFormat, all but
// the alpha channel's, as one number.
uint64_t LossesAndShifts(const SDL_PixelFormat* f) {
    static_assert(offsetof(SDL_PixelFormat, Ashift) == offsetof(SDL_PixelFormat, Rloss) + 7,
                  "SDL 1.2 keeps a format's losses and shifts side by side");
    uint8_t bytes[8];
    std::memcpy(bytes, &f->Rloss, 8);
    bytes[3] = bytes[7] = 0;
    uint64_t v;
    std::memcpy(&v, bytes, 8);
    return v;
}

// The kernels' description of a format, and its kind. The common layouts are found by a few
// comparisons, every blit; only others take the full check.
Kind KernelFormat(const SDL_PixelFormat* f, vexlet_paint::Format* out) {
    if (f->Amask != 0 || f->palette) return Kind::kNone;
    for (const vexlet_paint::formats::Common& c : vexlet_paint::formats::kCommon)
        if (f->Rmask == c.masks[0] && f->Gmask == c.masks[1] && f->Bmask == c.masks[2]) {
            const vexlet_paint::Format& k = c.format;
            const uint8_t expected[8] = {k.loss[0],  k.loss[1],  k.loss[2],  0,
                                         k.shift[0], k.shift[1], k.shift[2], 0};
            uint64_t e;
            std::memcpy(&e, expected, 8);
            if (f->BytesPerPixel != k.bytes || LossesAndShifts(f) != e) return Kind::kNone;
            *out = k;
            return Kind::kCommon;
        }
    *out = {f->BytesPerPixel, {f->Rshift, f->Gshift, f->Bshift}, {f->Rloss, f->Gloss, f->Bloss}};
    const Uint32 masks[3] = {f->Rmask, f->Gmask, f->Bmask};
    return vexlet_paint::Paints(*out, masks) ? Kind::kOther : Kind::kNone;
}

// SDL_UpperBlit's clipping: the source rectangle to the source, then the place to the target's
// clip rectangle, clip. False when nothing is left.
bool Clip(const SDL_Surface* src, const SDL_Rect& from, const SDL_Rect& clip, int x, int y,
          SDL_Rect* source, SDL_Rect* place) {
    int sx = from.x, sy = from.y, w = from.w, h = from.h;
    if (sx < 0) w += sx, x -= sx, sx = 0;
    if (sy < 0) h += sy, y -= sy, sy = 0;
    w = std::min(w, src->w - sx);
    h = std::min(h, src->h - sy);
    if (clip.x > x) w -= clip.x - x, sx += clip.x - x, x = clip.x;
    if (clip.y > y) h -= clip.y - y, sy += clip.y - y, y = clip.y;
    w = std::min(w, clip.x + clip.w - x);
    h = std::min(h, clip.y + clip.h - y);
    if (w <= 0 || h <= 0) return false;
    *source = {Sint16(sx), Sint16(sy), Uint16(w), Uint16(h)};
    *place = {Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
    return true;
}

// The rows of src's rectangle source and of target's rectangle place, of B bytes a pixel.
vexlet_paint::Rows RowsOf(SDL_Surface* src, const SDL_Rect& source, SDL_Surface* target,
                          const SDL_Rect& place, int B) {
    vexlet_paint::Rows rows;
    rows.src = static_cast<const Uint8*>(src->pixels) + source.y * long(src->pitch) + source.x * B;
    rows.srcPitch = src->pitch;
    rows.dst = static_cast<Uint8*>(target->pixels) + place.y * long(target->pitch) + place.x * B;
    rows.dstPitch = target->pitch;
    rows.width = place.w;
    rows.height = place.h;
    return rows;
}

#ifdef __EMSCRIPTEN__
// In the browser (platform.h): only into SDL's screen while the program holds it locked, from the
// pixels that the last lock of src left in memory (SetColorKey, InitShadow and BuildMask lock it;
// Draw paints only a sprite with a current mask). The canvas draws a pixel of alpha 0, which reads
// as the key, 0, not at all, and one of alpha 255 as it is, blended by the surface's alpha; a
// pixel of its own translucency is painted opaque, as SDL_DisplayFormat would make it.
bool TryPaintLocked(SDL_Surface* src, const SDL_Rect& from, SDL_Surface* target, int x, int y) {
    if (!src || !target || src == target || !src->pixels || !target->pixels ||
        src->format->BytesPerPixel != 4 || target->format->BytesPerPixel != 4)
        return false;
    SDL_Rect clip, source, place;
    const int alpha = vexlet_platform::LockedScreenAlpha(src, target, &clip);
    if (alpha < 0) return false;
    if (!Clip(src, from, clip, x, y, &source, &place) || alpha == 0) return true;
    const vexlet_paint::Rows rows = RowsOf(src, source, target, place, 4);
    const vexlet_paint::Format& format = vexlet_platform::kCanvasFormat;
    const Uint32 key = vexlet_platform::Key(src);
    if (alpha == SDL_ALPHA_OPAQUE)
        vexlet_paint::KeyedCopy(format, rows, key);
    else
        vexlet_paint::KeyedBlend(format, rows, key, static_cast<Uint8>(alpha));
    return true;
}
#endif

}  // namespace

bool TryPaint(SDL_Surface* src, const SDL_Rect& from, SDL_Surface* target, int x, int y) {
#ifdef __EMSCRIPTEN__
    return TryPaintLocked(src, from, target, x, y);
#endif
    if (!src || !target || src == target || src->locked || target->locked) return false;
    if (((src->flags | target->flags) & kNotPlain) || !(src->flags & SDL_SRCCOLORKEY)) return false;
    vexlet_paint::Format format;
    Uint8 alpha;
    if (!vexlet_platform::Paintable(target) || !vexlet_platform::BlendAlpha(src, &alpha) ||
        !SameFormat(src->format, target->format))
        return false;
    const Kind kind = KernelFormat(src->format, &format);
    if (kind == Kind::kNone) return false;
    // SDL blends only below full alpha; with none at all it draws nothing.
    const bool blend = (src->flags & SDL_SRCALPHA) && alpha != SDL_ALPHA_OPAQUE;

    SDL_Rect source, place;
    if (!Clip(src, from, target->clip_rect, x, y, &source, &place) || (blend && alpha == 0))
        return true;
    const vexlet_pixels::PixelAccess targetAccess(target);
    const vexlet_pixels::PixelAccess srcAccess(src);
    if (!targetAccess.ok() || !srcAccess.ok()) return false;

    const int B = format.bytes;
    const vexlet_paint::Rows rows = RowsOf(src, source, target, place, B);
    // One pixel at a time only the common layouts' kernels cost less than SDL's blits.
    if ((kind != Kind::kCommon || !vexlet_paint::formats::Aligned(rows, B)) &&
        !vexlet_paint::Has(vexlet_paint::Kernels::kVectors))
        return false;
    const Uint32 key = vexlet_platform::Key(src);
    if (blend)
        vexlet_paint::KeyedBlend(format, rows, key, alpha);
    else
        vexlet_paint::KeyedCopy(format, rows, key);
    return true;
}

}  // namespace vexlet_painter
