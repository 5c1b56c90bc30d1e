/*
 * Stands between the tests and both SDL and the heap: each wrapped SDL call and each operator new
 * consults one shared spy::State, which may order a failure, and otherwise passes the call on.
 * Counters and armed failures live in that state until Reset, so a test arms it, runs the code and
 * reads the counts before resetting.
 */
#include "sdl_spy.h"

#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
// With --wrap the linker binds __real_X to SDL's own X and sends calls of X to __wrap_X; the names
// must stay unmangled for that, hence extern "C".
int __real_SDL_LockSurface(SDL_Surface* s);
void __real_SDL_UnlockSurface(SDL_Surface* s);
void __real_SDL_FreeSurface(SDL_Surface* s);
SDL_Surface* __real_SDL_CreateRGBSurface(Uint32 flags, int w, int h, int d, Uint32 r, Uint32 g,
                                         Uint32 b, Uint32 a);
SDL_Surface* __real_SDL_DisplayFormat(SDL_Surface* s);
int __real_SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect);

int __wrap_SDL_LockSurface(SDL_Surface* s) {
    spy::State& st = spy::state();
    // With failLockAt at 2, the first call lowers it to 1 and locks, the second reaches 0 and
    // fails; it then rests at 0, so later locks go through. A failed lock is not counted.
    if (st.failLockAt > 0 && --st.failLockAt == 0) return -1;
    const int r = __real_SDL_LockSurface(s);
    if (r == 0) {
        ++st.locks;
        // A surface's first entry allocates a map node through the operator new below, so it adds
        // to news and can use up failNewAt.
        ++st.held[s];
    }
    return r;
}

void __wrap_SDL_UnlockSurface(SDL_Surface* s) {
    spy::State& st = spy::state();
    ++st.unlocks;
    // An unlock without a lock leaves -1 here, which Balanced reports just like a lock left held.
    --st.held[s];
    __real_SDL_UnlockSurface(s);
}

void __wrap_SDL_FreeSurface(SDL_Surface* s) {
    if (s) {
        ++spy::state().frees[s];
        // Read before the real call, which may free s. At a refcount of 2 the call only drops a
        // reference, so frees grows and gone does not.
        if (s->refcount <= 1) ++spy::state().gone[s];
    }
    __real_SDL_FreeSurface(s);
}

SDL_Surface* __wrap_SDL_CreateRGBSurface(Uint32 flags, int w, int h, int d, Uint32 r, Uint32 g,
                                         Uint32 b, Uint32 a) {
    if (spy::state().failCreateRGB) return nullptr;
    return __real_SDL_CreateRGBSurface(flags, w, h, d, r, g, b, a);
}

int __wrap_SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
    spy::State& st = spy::state();
    ++st.blits;
    // The rectangles are copied before SDL can write the clipped result into dstrect. A blit with
    // a null rectangle is counted but not recorded.
    if (st.recordBlits && src && srcrect && dst && dstrect)
        st.recorded.push_back({src, *srcrect, dst, *dstrect});
    return __real_SDL_UpperBlit(src, srcrect, dst, dstrect);
}

SDL_Surface* __wrap_SDL_DisplayFormat(SDL_Surface* s) {
    if (spy::state().failDisplayFormat) return nullptr;
    return __real_SDL_DisplayFormat(s);
}
}

namespace spy {

State& state() {
    // Built on first use, so allocations made before main find it ready. State's constructor must
    // not call operator new, which would re-enter this initialisation.
    static State s;
    return s;
}

void Reset() { state() = State(); }

bool Balanced() {
    // Checked per surface, so that an extra unlock of one cannot hide a missing unlock of another.
    for (const auto& kv : state().held)
        if (kv.second != 0) return false;
    return true;
}

}  // namespace spy

// The whole family of operator new and delete over malloc and free, so that allocations stay
// matched under the sanitizers and valgrind; every form, aligned or not, counts, and either kind
// (throwing or nothrow) can be told to fail.
namespace {

// The memory, or null: of at least the alignment asked for (aligned_alloc wants a multiple of it).
void* Take(std::size_t n, std::size_t align) {
    // malloc(0) may return null, which Allocate would take for exhausted memory.
    if (n == 0) n = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(n);
    // Rounds n up to a multiple of align: 33 bytes at 32 become 64 / 32 * 32 = 64.
    return std::aligned_alloc(align, (n + align - 1) / align * align);
}

void* Allocate(std::size_t n, std::size_t align = 0) {
    spy::State& st = spy::state();
    ++st.news;
    if (st.failNewAt > 0 && --st.failNewAt == 0) throw std::bad_alloc();
    void* p = Take(n, align);
    if (!p) throw std::bad_alloc();
    return p;
}

void* AllocateOrNull(std::size_t n, std::size_t align = 0) noexcept {
    spy::State& st = spy::state();
    ++st.news;
    // Has its own countdown, so plain allocations in between do not use it up.
    if (st.failNothrowNewAt > 0 && --st.failNothrowNewAt == 0) return nullptr;
    return Take(n, align);
}

std::size_t Size(std::align_val_t a) { return static_cast<std::size_t>(a); }

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n); }
void* operator new(std::size_t n, std::align_val_t a) { return Allocate(n, Size(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, Size(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateOrNull(n, Size(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateOrNull(n, Size(a));
}
// free accepts blocks from malloc and aligned_alloc alike, so every form can ignore its size and
// alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
