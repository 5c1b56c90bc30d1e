#include "shadow.h"

#include <initializer_list>

#include "base/depth.h"
#include "pixel_access.h"
#include "platform.h"

namespace vexlet_shadow {

namespace {

// The silhouette of the sheet: the key where a pixel holds it (compared at the pixel's width),
// the shade everywhere else.
template <class Pixel>
void FillSilhouette(const SDL_Surface* sheet, SDL_Surface* shadow, Uint32 key, Uint32 shade) {
    key &= Pixel::kKeyBits;
    for (int y = 0; y < sheet->h; ++y) {
        const Uint8* src = static_cast<const Uint8*>(sheet->pixels) + y * sheet->pitch;
        Uint8* dst = static_cast<Uint8*>(shadow->pixels) + y * shadow->pitch;
        for (int x = 0; x < sheet->w; ++x, src += Pixel::kBytes, dst += Pixel::kBytes)
            Pixel::Write(dst, Pixel::Read(src) == key ? key : shade);
    }
}

// The bits of a pixel value that a sheet of this depth stores.
Uint32 StoredBits(const vexlet_depth::Depth* depth, Uint32 v) {
    return depth ? v & depth->keyBits : v;
}

// The grey (shade, shade, shade) in the sheet's format; when that is the key's value, the nearest
// grey, darker or lighter, that is not, so that the shadow does not vanish under its own key.
Uint32 ShadowGrey(const SDL_PixelFormat* fmt, Uint8 shade, Uint32 key) {
    const vexlet_depth::Depth* depth = vexlet_depth::Find(fmt->BitsPerPixel);
    key = StoredBits(depth, key);
    for (int step = 0; step < 256; ++step)
        for (int g : {shade - step, shade + step}) {
            if (g < 0 || g > 255) continue;
            const Uint32 v =
                SDL_MapRGB(const_cast<SDL_PixelFormat*>(fmt), Uint8(g), Uint8(g), Uint8(g));
            if (StoredBits(depth, v) != key) return v;
        }
    return key ^ 1;  // a palette of one grey: any other index
}

bool FillShadow(const SDL_Surface* sheet, SDL_Surface* shadow, Uint32 key, Uint32 shade) {
    const vexlet_depth::Depth* depth = vexlet_depth::Find(sheet->format->BitsPerPixel);
    if (!depth) return false;
    vexlet_depth::WithLayout(depth->storage, [&](auto pixel) {
        FillSilhouette<decltype(pixel)>(sheet, shadow, key, shade);
    });
    return true;
}

}  // namespace

SDL_Surface* Cast(SDL_Surface* sheet, Uint32 key, Uint8 shade, Uint8 alpha, Uint32* grey) {
    const SDL_PixelFormat* fmt = sheet->format;
    SDL_Surface* shadow = SDL_CreateRGBSurface(SDL_SWSURFACE, sheet->w, sheet->h, fmt->BitsPerPixel,
                                               fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
    if (!shadow) return nullptr;
    *grey = ShadowGrey(fmt, shade, key);
    // The shadow of an 8-bit sheet holds indices into the sheet's palette.
    if (fmt->palette && shadow->format->palette)
        SDL_SetColors(shadow, fmt->palette->colors, 0, fmt->palette->ncolors);
    bool filled = false;
    {
        const vexlet_pixels::PixelAccess sheetAccess(sheet);
        const vexlet_pixels::PixelAccess shadowAccess(shadow);
        filled = sheetAccess.ok() && shadowAccess.ok() && FillShadow(sheet, shadow, key, *grey);
    }
    if (!filled) {
        SDL_FreeSurface(shadow);
        return nullptr;
    }
    SDL_SetAlpha(shadow, SDL_SRCALPHA, alpha);
    vexlet_platform::SetKey(shadow, key);
    return shadow;
}

}  // namespace vexlet_shadow
