#include "painter.h"

#include <algorithm>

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

// The kernels' description of a format without alpha that they paint; false for any other. The
// common layouts are found by a few comparisons, every blit; only others take the full check.
bool KernelFormat(const SDL_PixelFormat* f, vexlet_paint::Format* out) {
    if (f->Amask != 0 || f->palette) return false;
    *out = {f->BytesPerPixel, {f->Rshift, f->Gshift, f->Bshift}, {f->Rloss, f->Gloss, f->Bloss}};
    struct Common {
        Uint8 bytes;
        Uint32 r, g, b;
        Uint8 shift[3], loss[3];
    };
    static constexpr Common kCommon[] = {
        {2, 0xf800, 0x07e0, 0x001f, {11, 5, 0}, {3, 2, 3}},
        {2, 0x7c00, 0x03e0, 0x001f, {10, 5, 0}, {3, 3, 3}},
        {4, 0xff0000, 0xff00, 0xff, {16, 8, 0}, {0, 0, 0}},
        {4, 0xff, 0xff00, 0xff0000, {0, 8, 16}, {0, 0, 0}},
    };
    for (const Common& c : kCommon)
        if (f->Rmask == c.r && f->Gmask == c.g && f->Bmask == c.b)
            return out->bytes == c.bytes && std::equal(c.shift, c.shift + 3, out->shift) &&
                   std::equal(c.loss, c.loss + 3, out->loss);
    const Uint32 masks[3] = {f->Rmask, f->Gmask, f->Bmask};
    return vexlet_paint::Paints(*out, masks);
}

// SDL_UpperBlit's clipping: the source rectangle to the source, then the place to the target's
// clip rectangle. False when nothing is left.
bool Clip(const SDL_Surface* src, const SDL_Rect& from, const SDL_Surface* target, int x, int y,
          SDL_Rect* source, SDL_Rect* place) {
    int sx = from.x, sy = from.y, w = from.w, h = from.h;
    if (sx < 0) w += sx, x -= sx, sx = 0;
    if (sy < 0) h += sy, y -= sy, sy = 0;
    w = std::min(w, src->w - sx);
    h = std::min(h, src->h - sy);
    const SDL_Rect& clip = target->clip_rect;
    if (clip.x > x) w -= clip.x - x, sx += clip.x - x, x = clip.x;
    if (clip.y > y) h -= clip.y - y, sy += clip.y - y, y = clip.y;
    w = std::min(w, clip.x + clip.w - x);
    h = std::min(h, clip.y + clip.h - y);
    if (w <= 0 || h <= 0) return false;
    *source = {Sint16(sx), Sint16(sy), Uint16(w), Uint16(h)};
    *place = {Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
    return true;
}

}  // namespace

bool TryPaint(SDL_Surface* src, const SDL_Rect& from, SDL_Surface* target, int x, int y) {
    if (!src || !target || src == target || src->locked || target->locked) return false;
    if (((src->flags | target->flags) & kNotPlain) || !(src->flags & SDL_SRCCOLORKEY)) return false;
    vexlet_paint::Format format;
    Uint8 alpha;
    if (!vexlet_platform::Paintable(target) || !vexlet_platform::BlendAlpha(src, &alpha) ||
        !SameFormat(src->format, target->format) || !KernelFormat(src->format, &format))
        return false;
    // SDL blends only below full alpha; with none at all it draws nothing.
    const bool blend = (src->flags & SDL_SRCALPHA) && alpha != SDL_ALPHA_OPAQUE;

    SDL_Rect source, place;
    if (!Clip(src, from, target, x, y, &source, &place) || (blend && alpha == 0)) return true;
    const vexlet_pixels::PixelAccess targetAccess(target);
    const vexlet_pixels::PixelAccess srcAccess(src);
    if (!targetAccess.ok() || !srcAccess.ok()) return false;

    const int B = format.bytes;
    vexlet_paint::Rows rows;
    rows.src = static_cast<const Uint8*>(src->pixels) + source.y * long(src->pitch) + source.x * B;
    rows.srcPitch = src->pitch;
    rows.dst = static_cast<Uint8*>(target->pixels) + place.y * long(target->pitch) + place.x * B;
    rows.dstPitch = target->pitch;
    rows.width = place.w;
    rows.height = place.h;
    if (!vexlet_paint::Has(vexlet_paint::Kernels::kVectors) &&
        !vexlet_paint::formats::Takes(format, rows))
        return false;
    const Uint32 key = vexlet_platform::Key(src);
    if (blend)
        vexlet_paint::KeyedBlend(format, rows, key, alpha);
    else
        vexlet_paint::KeyedCopy(format, rows, key);
    return true;
}

}  // namespace vexlet_painter
