#include "paint/painter.h"

#include <algorithm>
#include <cstdint>

#include "pixel_access.h"
#include "platform.h"

namespace vexlet_draw {

namespace {

// SDL_RLEACCELOK: asked for run-length encoding, which SDL does at the surface's first blit.
constexpr Uint32 kNotPlain = SDL_HWSURFACE | SDL_HWACCEL | SDL_RLEACCEL | SDL_RLEACCELOK;

// The kernels' description of an SDL format, false where they do not paint it: a format with
// alpha or a palette, or one whose masks disagree with its losses and shifts. Which layout it is
// (one of the known ones, or a general one) Identify alone says.
bool KernelFormat(const SDL_PixelFormat* f, vexlet_paint::Format* out) {
    if (f->Amask != 0 || f->palette) return false;
    *out = {f->BytesPerPixel, {f->Rshift, f->Gshift, f->Bshift}, {f->Rloss, f->Gloss, f->Bloss}};
    const Uint32 masks[3] = {f->Rmask, f->Gmask, f->Bmask};
    return vexlet_paint::Paints(*out, masks);
}

bool SameFormat(const Source& s, const SDL_PixelFormat* t) {
    return t->BitsPerPixel == s.depth->bitsPerPixel && t->BytesPerPixel == s.depth->bytes &&
           t->Rmask == s.masks[0] && t->Gmask == s.masks[1] && t->Bmask == s.masks[2] &&
           t->Amask == s.masks[3];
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
// alpha and clip are what AskLockedScreen said of src and target.
bool TryPaintLocked(SDL_Surface* src, const SDL_Rect& from, SDL_Surface* target, int x, int y,
                    int alpha, const SDL_Rect& clip) {
    if (!src || !target || src == target || !src->pixels || !target->pixels ||
        src->format->BytesPerPixel != 4 || target->format->BytesPerPixel != 4 || alpha < 0)
        return false;
    SDL_Rect source, place;
    if (!Clip(src, from, clip, x, y, &source, &place) || alpha == 0) return true;
    const vexlet_paint::Rows rows = RowsOf(src, source, target, place, 4);
    const vexlet_paint::Format& format = vexlet_platform::kCanvasFormat;
    // The canvas's one format and the widest set's kernels for it, found once: two blits a Draw
    // asked for them each time.
    static const struct {
        vexlet_paint::KeyedCopy copy;
        vexlet_paint::KeyedBlend blend;
    } canvas = {vexlet_paint::Sets().Widest().copy[int(vexlet_paint::Identify(format))],
                vexlet_paint::Sets().Widest().blend[int(vexlet_paint::Identify(format))]};
    const Uint32 key = vexlet_platform::Key(src);
    if (alpha == SDL_ALPHA_OPAQUE)
        canvas.copy(format, rows, key);
    else
        canvas.blend(format, rows, key, static_cast<Uint8>(alpha));
    return true;
}
#endif

}  // namespace

void Source::Describe(const SDL_Surface* s) {
    *this = Source();
    surface = s;
    const SDL_PixelFormat* f = s->format;
    depth = vexlet_depth::Find(f->BitsPerPixel);
    if (!depth || depth->bytes != f->BytesPerPixel || !KernelFormat(f, &format)) return;
    masks[0] = f->Rmask, masks[1] = f->Gmask, masks[2] = f->Bmask, masks[3] = f->Amask;
    const vexlet_paint::FormatId id = vexlet_paint::Identify(format);
    const vexlet_paint::KernelSet& kernels = vexlet_paint::Sets().Widest();
    // One pixel at a time only the known layouts' kernels cost less than SDL's blits.
    paints = vexlet_paint::Fixed(id) || kernels.kernels != vexlet_kernels::Kernels::kPortable;
    copy = kernels.copy[int(id)];
    blend = kernels.blend[int(id)];
}

namespace {

bool Paint(Source& source, SDL_Surface* src, const SDL_Rect& from, SDL_Surface* target, int x,
           int y) {
    if (!src || !target || src == target || src->locked || target->locked) return false;
    if (((src->flags | target->flags) & kNotPlain) || !(src->flags & SDL_SRCCOLORKEY)) return false;
    if (source.surface != src) source.Describe(src);
    Uint8 alpha;
    if (!source.paints || !vexlet_platform::Paintable(target) ||
        !vexlet_platform::BlendAlpha(src, &alpha) || !SameFormat(source, target->format))
        return false;
    // SDL blends only below full alpha; with none at all it draws nothing.
    const bool blend = (src->flags & SDL_SRCALPHA) && alpha != SDL_ALPHA_OPAQUE;

    SDL_Rect clipped, place;
    if (!Clip(src, from, target->clip_rect, x, y, &clipped, &place) || (blend && alpha == 0))
        return true;
    const vexlet_pixels::PixelAccess targetAccess(target);
    const vexlet_pixels::PixelAccess srcAccess(src);
    if (!targetAccess.ok() || !srcAccess.ok()) return false;

    const int B = source.format.bytes;
    const vexlet_paint::Rows rows = RowsOf(src, clipped, target, place, B);
    if (!vexlet_paint::Aligned(rows, B)) return false;
    const Uint32 key = vexlet_platform::Key(src);
    if (blend)
        source.blend(source.format, rows, key, alpha);
    else
        source.copy(source.format, rows, key);
    return true;
}

}  // namespace

bool TryPaint(SDL_Surface* src, const SDL_Rect& from, SDL_Surface* target, int x, int y,
              Source* known) {
#ifdef __EMSCRIPTEN__
    static_cast<void>(known);
    const vexlet_platform::LockedScreen ls = vexlet_platform::AskLockedScreen(src, nullptr, target);
    return TryPaintLocked(src, from, target, x, y, ls.alpha[0], ls.clip);
#endif
    if (known) return Paint(*known, src, from, target, x, y);
    Source made;
    return Paint(made, src, from, target, x, y);
}

#ifdef __EMSCRIPTEN__
void PaintOrBlit(const Blit (&blits)[2], bool paint, SDL_Surface* target) {
    const vexlet_platform::LockedScreen ls =
        paint ? vexlet_platform::AskLockedScreen(blits[0].src, blits[1].src, target)
              : vexlet_platform::LockedScreen{{-1, -1}, {}};
    for (int i = 0; i < 2; ++i) {
        const Blit& b = blits[i];
        if (!b.src || TryPaintLocked(b.src, b.from, target, b.x, b.y, ls.alpha[i], ls.clip))
            continue;
        SDL_Rect from = b.from, place = {Sint16(b.x), Sint16(b.y), b.from.w, b.from.h};
        SDL_BlitSurface(b.src, &from, target, &place);
    }
}
#endif

}  // namespace vexlet_draw
