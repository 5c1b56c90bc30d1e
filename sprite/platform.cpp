#include "platform.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "pixel_access.h"

namespace vexlet_platform {

namespace {

// A folder opens and reads as an empty file on some C libraries: it is named as what it is.
bool Folder(const char* filename) {
    struct stat st;
    if (stat(filename, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    SDL_SetError("%s is a folder, not a BMP file", filename);
    return true;
}

// SDL's error for a load that failed, with the file's name: SDL's own ("Error reading from
// datastream") names none.
void Unread(const char* filename) {
    char why[256];
    std::snprintf(why, sizeof why, "%s", SDL_GetError());  // Emscripten's SDL has no SDL_strlcpy
    if (*why)
        SDL_SetError("%s could not be read as a BMP image: %s", filename, why);
    else
        SDL_SetError("%s could not be read as a BMP image", filename);
}

}  // namespace

#ifdef __EMSCRIPTEN__

// Emscripten's SDL keeps a surface's lock count, alpha and clip rectangle in JavaScript, in its
// record of the surface; one call asks them for both sources (out: two alphas, then the clip).
EM_JS(void, vexlet_locked_screen,
      (const SDL_Surface* first, const SDL_Surface* second, const SDL_Surface* target, int* out), {
          var t = SDL.surfaces[target];
          var i = out >> 2;
          if (target != SDL.screen || !t || !t.locked) {
              HEAP32[i] = HEAP32[i + 1] = -1;
              return;
          }
          var a = first && SDL.surfaces[first];
          var b = second && SDL.surfaces[second];
          HEAP32[i] = a ? a.alpha : -1;
          HEAP32[i + 1] = b ? b.alpha : -1;
          var r = t.clipRect;
          HEAP32[i + 2] = r ? r.x : 0;
          HEAP32[i + 3] = r ? r.y : 0;
          HEAP32[i + 4] = r ? r.w : t.width;
          HEAP32[i + 5] = r ? r.h : t.height;
      });

LockedScreen AskLockedScreen(const SDL_Surface* first, const SDL_Surface* second,
                             const SDL_Surface* target) {
    static_assert(sizeof(SDL_Rect) == 4 * sizeof(int), "Emscripten's SDL_Rect holds four ints");
    int out[6];
    vexlet_locked_screen(first, second, target, out);
    LockedScreen ls;
    ls.alpha[0] = out[0], ls.alpha[1] = out[1];
    std::memcpy(&ls.clip, out + 2, sizeof ls.clip);
    return ls;
}

void SetKey(SDL_Surface* s, Uint32 key) {
    {
        const vexlet_pixels::PixelAccess access(s);
        if (!access.ok() || s->format->BytesPerPixel != 4) return;
        for (int y = 0; y < s->h; ++y) {
            Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x)
                if (row[x] == key) row[x] = 0;
        }
    }  // the unlock puts the pixels back on the canvas
    s->flags |= SDL_SRCCOLORKEY;
}

// Emscripten's SDL_RWops are handles to JavaScript records that cannot be read from C, so the
// head is read through the C library, which sees the same preloaded files.
SDL_Surface* LoadBmp(const char* filename, Refusal refusal) {
    if (Folder(filename)) return nullptr;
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
    if (const char* why = refusal(head)) {
        SDL_SetError("%s %s", filename, why);
        return nullptr;
    }
    SDL_ClearError();
    SDL_Surface* image = SDL_LoadBMP(filename);
    if (!image) Unread(filename);
    return image;
}

SDL_Surface* ToDisplayFormat(SDL_Surface* image) { return SDL_DisplayFormatAlpha(image); }

#else

void SetKey(SDL_Surface* s, Uint32 key) { SDL_SetColorKey(s, SDL_SRCCOLORKEY, key); }

SDL_Surface* LoadBmp(const char* filename, Refusal refusal) {
    if (Folder(filename)) return nullptr;
    SDL_ClearError();
    SDL_RWops* rw = SDL_RWFromFile(filename, "rb");
    if (!rw) {
        Unread(filename);
        return nullptr;
    }
    FileHead head;
    head.size = SDL_RWseek(rw, 0, RW_SEEK_END);
    if (head.size >= 0 && SDL_RWseek(rw, 0, RW_SEEK_SET) == 0) {
        const long want = head.size < long(sizeof head.bytes) ? head.size : long(sizeof head.bytes);
        head.got = static_cast<long>(SDL_RWread(rw, head.bytes, 1, want));
    }
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    if (const char* why = refusal(head)) {
        SDL_RWclose(rw);
        SDL_SetError("%s %s", filename, why);
        return nullptr;
    }
    SDL_ClearError();
    SDL_Surface* image = SDL_LoadBMP_RW(rw, 1);
    if (!image) Unread(filename);
    return image;
}

SDL_Surface* ToDisplayFormat(SDL_Surface* image) { return SDL_DisplayFormat(image); }

#endif

}  // namespace vexlet_platform
