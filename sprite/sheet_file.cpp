#include "sheet_file.h"

#include <algorithm>

#include "base/depth.h"
#include "platform.h"

namespace vexlet_sheet {

namespace {

// A pixel format that SDL can convert: a depth it knows, the byte size that goes with it, and a
// palette of colours for 8 bits.
bool PlainFormat(const SDL_PixelFormat* f) {
    const vexlet_depth::Depth* depth = vexlet_depth::Find(f->BitsPerPixel);
    if (!depth || f->BytesPerPixel != depth->bytes) return false;
    return depth->storage != vexlet_depth::Storage::k8 || (f->palette && f->palette->colors);
}

// Whether a BMP file holds all of its own headers. SDL 1.2 reads them without checking that the
// reads succeeded, so a short file would hand it fields it never read. It reads 40 bytes of info
// header at least (12 in the old OS/2 form), and three colour masks after a 40-byte header that
// says BI_BITFIELDS.
bool HoldsItsHeaders(const vexlet_platform::FileHead& head) {
    if (head.size < 0 || head.got < 18) return false;
    const Uint8* h = head.bytes;
    auto le32 = [&](int at) {
        return Uint32(h[at]) | Uint32(h[at + 1]) << 8 | Uint32(h[at + 2]) << 16 |
               Uint32(h[at + 3]) << 24;
    };
    const Uint32 infoSize = le32(14);
    long long needed = 14LL + (infoSize == 12 ? 12 : std::max<Uint32>(infoSize, 40));
    if (infoSize == 40 && head.got == 34 && le32(30) == 3) needed += 12;
    return head.size >= needed;
}

// What is wrong with a file's head: a PNG, a JPEG or a text file is named as not a BMP at all,
// not as a BMP cut short.
const char* Refusal(const vexlet_platform::FileHead& head) {
    if (head.got < 2 || head.bytes[0] != 'B' || head.bytes[1] != 'M') return "is not a BMP file";
    return HoldsItsHeaders(head) ? nullptr : "is shorter than its headers";
}

}  // namespace

SDL_Surface* Load(const char* filename) {
    SDL_Surface* image = vexlet_platform::LoadBmp(filename, Refusal);
    if (!image) return nullptr;
    // Classic SDL 1.2 loads files that claim, say, 257 bits per pixel into surfaces of no real
    // format, then crashes converting them; and a height of -2^31 gives an image of no rows.
    if (!PlainFormat(image->format) || image->w < 1 || image->h < 1) {
        SDL_SetError("%s is %d x %d pixels of %d bits: no image SDL can convert", filename,
                     image->w, image->h, int(image->format->BitsPerPixel));
        SDL_FreeSurface(image);
        return nullptr;
    }
    // Not every SDL says why a conversion failed.
    SDL_ClearError();
    SDL_Surface* sheet = vexlet_platform::ToDisplayFormat(image);
    SDL_FreeSurface(image);
    if (!sheet && !*SDL_GetError())
        SDL_SetError("%s could not be converted to the display's format", filename);
    return sheet;
}

}  // namespace vexlet_sheet
