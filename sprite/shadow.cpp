#include "shadow.h"

#include <cstring>
#include <initializer_list>

#include "byte_order.h"
#include "pixel_access.h"
#include "platform.h"

namespace vexlet_shadow {

namespace {

template <typename Pixel>
void FillSilhouette(const SDL_Surface* sheet, SDL_Surface* shadow, Pixel key, Pixel shade) {
    for (int y = 0; y < sheet->h; ++y) {
        const Uint8* src = static_cast<const Uint8*>(sheet->pixels) + y * sheet->pitch;
        Uint8* dst = static_cast<Uint8*>(shadow->pixels) + y * shadow->pitch;
        for (int x = 0; x < sheet->w; ++x) {
            Pixel p;
            std::memcpy(&p, src + x * sizeof(Pixel), sizeof(Pixel));
            const Pixel out = p == key ? key : shade;
            std::memcpy(dst + x * sizeof(Pixel), &out, sizeof(Pixel));
        }
    }
}

void FillSilhouette24(const SDL_Surface* sheet, SDL_Surface* shadow, Uint32 key, Uint32 shade) {
    key &= 0xffffff;
    for (int y = 0; y < sheet->h; ++y) {
        const Uint8* src = static_cast<const Uint8*>(sheet->pixels) + y * sheet->pitch;
        Uint8* dst = static_cast<Uint8*>(shadow->pixels) + y * shadow->pitch;
        for (int x = 0; x < sheet->w; ++x, src += 3, dst += 3)
            vexlet_bytes::Write24(dst, vexlet_bytes::Read24(src) == key ? key : shade);
    }
}

// The bits of a pixel value that a sheet of this depth stores.
Uint32 StoredBits(int bitsPerPixel, Uint32 v) {
    switch (bitsPerPixel) {
    case 8: return v & 0xff;
    case 15:
    case 16: return v & 0xffff;
    case 24: return v & 0xffffff;
    default: return v;
    }
}

// The grey (shade, shade, shade) in the sheet's format; when that is the key's value, the nearest
// grey, darker or lighter, that is not, so that the shadow does not vanish under its own key.
Uint32 ShadowGrey(const SDL_PixelFormat* fmt, Uint8 shade, Uint32 key) {
    const int bpp = fmt->BitsPerPixel;
    key = StoredBits(bpp, key);
    for (int step = 0; step < 256; ++step)
        for (int g : {shade - step, shade + step}) {
            if (g < 0 || g > 255) continue;
            const Uint32 v =
                SDL_MapRGB(const_cast<SDL_PixelFormat*>(fmt), Uint8(g), Uint8(g), Uint8(g));
            if (StoredBits(bpp, v) != key) return v;
        }
    return key ^ 1;  // a palette of one grey: any other index
}

bool FillShadow(const SDL_Surface* sheet, SDL_Surface* shadow, Uint32 key, Uint32 shade) {
    switch (sheet->format->BitsPerPixel) {
    case 8:
        FillSilhouette<Uint8>(sheet, shadow, static_cast<Uint8>(key), static_cast<Uint8>(shade));
        return true;
    case 15:  // 15-bit pixels are 16-bit words, as everywhere else in the class
    case 16:
        FillSilhouette<Uint16>(sheet, shadow, static_cast<Uint16>(key), static_cast<Uint16>(shade));
        return true;
    case 24: FillSilhouette24(sheet, shadow, key, shade); return true;
    case 32: FillSilhouette<Uint32>(sheet, shadow, key, shade); return true;
    default: return false;
    }
}

}  // namespace

SDL_Surface* Cast(SDL_Surface* sheet, Uint32 key, Uint8 shade, Uint8 alpha, Uint32* grey) {
    const SDL_PixelFormat* fmt = sheet->format;
    SDL_Surface* shadow = SDL_CreateRGBSurface(SDL_HWSURFACE, sheet->w, sheet->h, fmt->BitsPerPixel,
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
