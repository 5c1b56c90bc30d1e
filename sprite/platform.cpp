#include "platform.h"

#include <cstdio>

#include "pixel_access.h"

namespace vexlet_platform {

#ifdef __EMSCRIPTEN__

bool SetKey(SDL_Surface* s, Uint32 key) {
    {
        const vexlet_pixels::PixelAccess access(s);
        if (!access.ok() || s->format->BytesPerPixel != 4) return false;
        for (int y = 0; y < s->h; ++y) {
            Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x)
                if (row[x] == key) row[x] = 0;
        }
    }  // the unlock puts the pixels back on the canvas
    s->flags |= SDL_SRCCOLORKEY;
    return true;
}

// Emscripten's SDL_RWops are handles to JavaScript records that cannot be read from C, so the
// head is read through the C library, which sees the same preloaded files.
SDL_Surface* LoadBmp(const char* filename, bool (*accept)(const FileHead&)) {
    FileHead head;
    std::FILE* f = std::fopen(filename, "rb");
    if (!f) {
        SDL_SetError("Couldn't open %s", filename);
        return nullptr;
    }
    if (std::fseek(f, 0, SEEK_END) == 0) head.size = std::ftell(f);
    if (std::fseek(f, 0, SEEK_SET) == 0)
        head.got = static_cast<long>(std::fread(head.bytes, 1, sizeof head.bytes, f));
    std::fclose(f);
    if (!accept(head)) {
        SDL_SetError("%s is shorter than its headers", filename);
        return nullptr;
    }
    return SDL_LoadBMP(filename);
}

SDL_Surface* ToDisplayFormat(SDL_Surface* image) { return SDL_DisplayFormatAlpha(image); }

#else

bool SetKey(SDL_Surface* s, Uint32 key) { return SDL_SetColorKey(s, SDL_SRCCOLORKEY, key) == 0; }

SDL_Surface* LoadBmp(const char* filename, bool (*accept)(const FileHead&)) {
    SDL_RWops* rw = SDL_RWFromFile(filename, "rb");
    if (!rw) return nullptr;
    FileHead head;
    head.size = SDL_RWseek(rw, 0, RW_SEEK_END);
    if (head.size >= 0 && SDL_RWseek(rw, 0, RW_SEEK_SET) == 0) {
        const long want = head.size < long(sizeof head.bytes) ? head.size : long(sizeof head.bytes);
        head.got = static_cast<long>(SDL_RWread(rw, head.bytes, 1, want));
    }
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    if (!accept(head)) {
        SDL_RWclose(rw);
        SDL_SetError("%s is shorter than its headers", filename);
        return nullptr;
    }
    return SDL_LoadBMP_RW(rw, 1);
}

SDL_Surface* ToDisplayFormat(SDL_Surface* image) { return SDL_DisplayFormat(image); }

#endif

}  // namespace vexlet_platform
