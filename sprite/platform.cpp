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
// record of the surface; one call asks them for both sources (out: whether target is the screen
// held locked, the two alphas, then the clip).
EM_JS(void, vexlet_locked_screen,
      (const SDL_Surface* first, const SDL_Surface* second, const SDL_Surface* target, int* out), {
          var t = SDL.surfaces[target];
          var i = out >> 2;
          if (target != SDL.screen || !t || !t.locked) {
              HEAP32[i] = 0;
              return;
          }
          var a = first && SDL.surfaces[first];
          var b = second && SDL.surfaces[second];
          HEAP32[i] = 1;
          HEAP32[i + 1] = a ? a.alpha : -1;
          HEAP32[i + 2] = b ? b.alpha : -1;
          var r = t.clipRect;
          HEAP32[i + 3] = r ? r.x : 0;
          HEAP32[i + 4] = r ? r.y : 0;
          HEAP32[i + 5] = r ? r.w : t.width;
          HEAP32[i + 6] = r ? r.h : t.height;
      });

// The records are SDL.surfaces' values, by the surface's address; every SDL call looks its surface
// up there. From this call on, the table and each record in it are watched: a lock count, an
// alpha or a clip rectangle written, anything removed from a record, and every surface made or
// freed add one to *changes.
EM_JS(void, vexlet_watch_surfaces, (unsigned* changes), {
    var count = function() { HEAPU32[changes >> 2]++; };
    var record = {};
    record.set = function(r, key, value) {
        if (key == 'locked' || key == 'alpha' || key == 'clipRect') count();
        r[key] = value;
        return true;
    };
    record.deleteProperty = function(r, key) {
        count();
        return delete r[key];
    };
    var watch = function(r) { return r && typeof r == 'object' ? new Proxy(r, record) : r; };
    var table = {};
    table.set = function(t, s, r) {
        count();
        t[s] = watch(r);
        return true;
    };
    table.deleteProperty = function(t, s) {
        count();
        return delete t[s];
    };
    for (var s in SDL.surfaces) SDL.surfaces[s] = watch(SDL.surfaces[s]);
    SDL.surfaces = new Proxy(SDL.surfaces, table);
});

namespace {

// JavaScript's count of its changes (vexlet_watch_surfaces), read afresh at each ask.
volatile unsigned gChanges = 0;
bool gWatching = false;
unsigned long gAsks = 0;

// What JavaScript last said at one count of its changes: of the target, and the alphas of the
// sources asked since, eight at a time (the swarm draws from five: its ground, two sheets and
// their shadows); a ninth replaces the oldest.
struct Known {
    unsigned changes = 0;
    const SDL_Surface* target = nullptr;
    bool locked = false;
    SDL_Rect clip = {};
    static constexpr int kSources = 8;
    const SDL_Surface* source[kSources] = {};
    int alpha[kSources] = {};
    int sources = 0, oldest = 0;

    bool Alpha(const SDL_Surface* s, int* a) const {
        if (!s) {
            *a = -1;
            return true;
        }
        for (int i = 0; i < sources; ++i)
            if (source[i] == s) {
                *a = alpha[i];
                return true;
            }
        return false;
    }
    void Remember(const SDL_Surface* s, int a) {
        if (!s) return;
        for (int i = 0; i < sources; ++i)
            if (source[i] == s) {
                alpha[i] = a;
                return;
            }
        int i = sources;
        if (sources < kSources) {
            ++sources;
        } else {
            i = oldest;
            oldest = (oldest + 1) % kSources;
        }
        source[i] = s;
        alpha[i] = a;
    }
} gKnown;

}  // namespace

LockedScreen AskLockedScreen(const SDL_Surface* first, const SDL_Surface* second,
                             const SDL_Surface* target) {
    static_assert(sizeof(SDL_Rect) == 4 * sizeof(int), "Emscripten's SDL_Rect holds four ints");
    LockedScreen ls = {{-1, -1}, {}};
    if (gWatching && gKnown.changes == gChanges && gKnown.target == target) {
        if (!gKnown.locked) return ls;
        ls.clip = gKnown.clip;
        if (gKnown.Alpha(first, &ls.alpha[0]) && gKnown.Alpha(second, &ls.alpha[1])) return ls;
    }
    if (!gWatching) {
        vexlet_watch_surfaces(const_cast<unsigned*>(&gChanges));
        gWatching = true;
    }
    int out[7];
    vexlet_locked_screen(first, second, target, out);
    ++gAsks;
    // What was known at another count, or of another target, is forgotten.
    if (gKnown.changes != gChanges || gKnown.target != target) {
        gKnown = Known();
        gKnown.changes = gChanges;
        gKnown.target = target;
    }
    gKnown.locked = out[0] != 0;
    ls = {{-1, -1}, {}};
    if (!gKnown.locked) return ls;
    std::memcpy(&gKnown.clip, out + 3, sizeof gKnown.clip);
    gKnown.Remember(first, out[1]);
    gKnown.Remember(second, out[2]);
    ls.clip = gKnown.clip;
    ls.alpha[0] = first ? out[1] : -1;
    ls.alpha[1] = second ? out[2] : -1;
    return ls;
}

unsigned long JavaScriptAsks() { return gAsks; }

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
