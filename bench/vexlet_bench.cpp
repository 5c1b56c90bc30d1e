// Benchmarks: the pixel-exact collision scan against the floor (reading the same bytes and
// nothing else) and against a per-pixel scan through a generic get-pixel function; the rectangle
// test; and Draw with its shadow against two bare blits of the same rectangles.
//
//   build/bench/vexlet_bench               (scripts/bench prints the ratios of one run)
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Vexlet.h"
#include "surfaces.h"

namespace {

using testing_sdl::MakeSurface;
using testing_sdl::PutPixel;
using testing_sdl::SheetSprite;

constexpr Uint32 kKey = 0x00ff00ff;

#if defined(__SSE2__)
__m128i Load(const Uint8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

enum class Fixture { kNoHit, kEarlyHit };

// Two sprites of one n x n frame each, at the same place. No hit: the left sheet is opaque in
// its even columns, the right one in its odd columns, so the whole overlap is scanned.
struct Pair {
    std::unique_ptr<SheetSprite> a, b;
    Pair(int bpp, int n, Fixture f) {
        a = Make(bpp, n, f == Fixture::kNoHit ? 0 : -1);
        b = Make(bpp, n, f == Fixture::kNoHit ? 1 : -1);
    }
    static std::unique_ptr<SheetSprite> Make(int bpp, int n, int parity) {
        SDL_Surface* s = MakeSurface(n, n, bpp);
        const Uint32 key = bpp == 8 ? 7 : bpp == 16 ? 0xf81f : kKey;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                PutPixel(s, x, y, parity < 0 || x % 2 == parity ? 0x123456 & (key | 0xf0f0) : key);
        s->format->colorkey = key;
        return std::make_unique<SheetSprite>(s, n, n);
    }
};

void SpriteHitPixel(benchmark::State& state, Fixture f) {
    Pair p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), f);
    const SDL_bool expected = f == Fixture::kNoHit ? SDL_FALSE : SDL_TRUE;
    if (p.a->SpriteHitPixel(p.b.get()) != expected) state.SkipWithError("wrong answer");
    for (auto _ : state) benchmark::DoNotOptimize(p.a->SpriteHitPixel(p.b.get()));
}

void BM_HitPixelNoHit(benchmark::State& state) { SpriteHitPixel(state, Fixture::kNoHit); }
void BM_HitPixelEarlyHit(benchmark::State& state) { SpriteHitPixel(state, Fixture::kEarlyHit); }

// The floor: read every byte of both overlaps once, as cheaply as possible, and keep nothing.
// Four accumulators and 64 bytes a step, so that the loads and not the ORs set the pace.
__attribute__((noinline)) Uint64 ReadBoth(const Uint8* lp, const Uint8* rp, long lpitch,
                                          long rpitch, int rowBytes, int rows) {
    Uint8 tail = 0;
#if defined(__SSE2__)
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
#endif
    for (int y = 0; y < rows; ++y, lp += lpitch, rp += rpitch) {
        int x = 0;
#if defined(__SSE2__)
        for (; x + 64 <= rowBytes; x += 64) {
            a0 = _mm_or_si128(a0, _mm_or_si128(Load(lp + x), Load(lp + x + 16)));
            a1 = _mm_or_si128(a1, _mm_or_si128(Load(rp + x), Load(rp + x + 16)));
            a2 = _mm_or_si128(a2, _mm_or_si128(Load(lp + x + 32), Load(lp + x + 48)));
            a3 = _mm_or_si128(a3, _mm_or_si128(Load(rp + x + 32), Load(rp + x + 48)));
        }
        for (; x + 16 <= rowBytes; x += 16)
            a0 = _mm_or_si128(a0, _mm_or_si128(Load(lp + x), Load(rp + x)));
#endif
        for (; x < rowBytes; ++x) tail |= lp[x] | rp[x];
    }
#if defined(__SSE2__)
    const __m128i all = _mm_or_si128(_mm_or_si128(a0, a1), _mm_or_si128(a2, a3));
    return static_cast<Uint64>(_mm_cvtsi128_si32(all)) | tail;
#else
    return tail;
#endif
}

void BM_Floor(benchmark::State& state) {
    Pair p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), Fixture::kNoHit);
    SDL_Surface* l = p.a->m_Surface;
    SDL_Surface* r = p.b->m_Surface;
    const int rowBytes = l->w * l->format->BytesPerPixel;
    for (auto _ : state) {
        SDL_LockSurface(l);
        SDL_LockSurface(r);
        benchmark::DoNotOptimize(ReadBoth(static_cast<const Uint8*>(l->pixels),
                                          static_cast<const Uint8*>(r->pixels), l->pitch, r->pitch,
                                          rowBytes, l->h));
        SDL_UnlockSurface(r);
        SDL_UnlockSurface(l);
    }
}

// The way common helper code reads a pixel: its address and depth worked out on every call.
Uint32 GetPixel(SDL_Surface* s, int x, int y) {
    const int bpp = s->format->BytesPerPixel;
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * bpp;
    switch (bpp) {
    case 1: return *p;
    case 2: return *reinterpret_cast<const Uint16*>(p);
    case 3: return p[0] | p[1] << 8 | p[2] << 16;
    case 4: return *reinterpret_cast<const Uint32*>(p);
    default: return 0;
    }
}

bool PerPixelScan(SDL_Surface* l, SDL_Surface* r, int w, int h) {
    const Uint32 lk = l->format->colorkey, rk = r->format->colorkey;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (GetPixel(l, x, y) != lk && GetPixel(r, x, y) != rk) return true;
    return false;
}

void BM_PerPixel(benchmark::State& state) {
    Pair p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), Fixture::kNoHit);
    SDL_Surface* l = p.a->m_Surface;
    SDL_Surface* r = p.b->m_Surface;
    for (auto _ : state) {
        SDL_LockSurface(l);
        SDL_LockSurface(r);
        benchmark::DoNotOptimize(PerPixelScan(l, r, l->w, l->h));
        SDL_UnlockSurface(r);
        SDL_UnlockSurface(l);
    }
}

void ScanArgs(benchmark::internal::Benchmark* b) {
    for (int bpp : {8, 16, 24, 32})
        for (int n : {32, 256}) b->Args({bpp, n});
}

BENCHMARK(BM_HitPixelNoHit)->Apply(ScanArgs);
BENCHMARK(BM_Floor)->Apply(ScanArgs);
BENCHMARK(BM_PerPixel)->Apply(ScanArgs);
BENCHMARK(BM_HitPixelEarlyHit)->Apply(ScanArgs);

void BM_SpriteHit(benchmark::State& state) {
    Pair p(32, 32, Fixture::kNoHit);
    p.b->SetPos(20.5f, 10.0f);
    for (auto _ : state) benchmark::DoNotOptimize(p.a->SpriteHit(p.b.get()));
}
BENCHMARK(BM_SpriteHit);

// The car's case: a 32 x 32 frame of a 16-bit sheet with its shadow, onto a 16-bit screen.
struct Scene {
    SDL_Surface* screen = MakeSurface(640, 480, 16);
    SheetSprite car{MakeSurface(256, 96, 16), 32, 32};
    Scene() {
        SDL_Surface* s = car.m_Surface;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                PutPixel(s, x, y,
                         (x % 32 - 16) * (x % 32 - 16) + (y % 32 - 16) * (y % 32 - 16) < 150
                             ? 0xc104
                             : 0xf81f);
        car.SetColorKey();
        car.InitShadow(4, 4, 200, 125);
        car.SetPos(300.0f, 200.0f);
        car.m_Frame = 9;
    }
    ~Scene() { SDL_FreeSurface(screen); }
};

void BM_Draw(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.car.Draw(scene.screen, 0, 0);
}
BENCHMARK(BM_Draw);

void BM_TwoBlits(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        SDL_Rect src = {32, 32, 32, 32};
        SDL_Rect shadow = {304, 204, 32, 32};
        SDL_Rect dst = {300, 200, 32, 32};
        SDL_BlitSurface(scene.car.m_Shadow, &src, scene.screen, &shadow);
        SDL_BlitSurface(scene.car.m_Surface, &src, scene.screen, &dst);
    }
}
BENCHMARK(BM_TwoBlits);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
