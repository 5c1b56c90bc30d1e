// Benchmarks: the pixel-exact collision scan against the floor (reading the same bytes and
// nothing else) and against a per-pixel scan through a generic get-pixel function; the same tests
// answered from opacity masks, the contact point and the overlap area, and building a mask; the
// rectangle test; and Draw with its shadow against two bare blits of the same rectangles.
//
//   build-bench/bench/vexlet_bench         (scripts/bench prints and writes the figures of one run)
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Vexlet.h"
#include "VexletGroup.h"
#include "overlap/overlap.h"
#include "surfaces.h"

namespace {

using testing_sdl::MakeDiscSprite;
using testing_sdl::MakeSurface;
using testing_sdl::PutPixel;
using testing_sdl::SheetSprite;

constexpr Uint32 kKey = 0x00ff00ff;

#if defined(__SSE2__)
__m128i Load(const Uint8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

enum class Fixture { kNoHit, kEarlyHit };

// Two sprites of one n x n frame each, b offset by dx. No hit: the left sheet is opaque in its
// even columns, the right one in the columns that fall on the left one's odd columns, so the
// whole overlap is scanned.
struct Pair {
    std::unique_ptr<SheetSprite> a, b;
    Pair(int bpp, int n, Fixture f, int dx = 0) {
        a = Make(bpp, n, f == Fixture::kNoHit ? 0 : -1);
        b = Make(bpp, n, f == Fixture::kNoHit ? (dx % 2 ? 0 : 1) : -1);
        b->SetPos(static_cast<float>(dx), 0.0f);
    }
    void BuildMasks() {
        a->BuildMask();
        b->BuildMask();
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
    case 3:
        return SDL_BYTEORDER == SDL_BIG_ENDIAN ? p[0] << 16 | p[1] << 8 | p[2]
                                               : p[0] | p[1] << 8 | p[2] << 16;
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
        for (int n : {32, 64, 256}) b->Args({bpp, n});
}

BENCHMARK(BM_HitPixelNoHit)->Apply(ScanArgs);
BENCHMARK(BM_Floor)->Apply(ScanArgs);
BENCHMARK(BM_PerPixel)->Apply(ScanArgs);

// The engine's scan alone, on the no-hit pair's raw pixels: the widest kernels and the portable
// ones.
template <bool Portable>
void EngineScan(benchmark::State& state) {
    const int bpp = static_cast<int>(state.range(0));
    Pair p(bpp, static_cast<int>(state.range(1)), Fixture::kNoHit);
    SDL_Surface* l = p.a->m_Surface;
    SDL_Surface* r = p.b->m_Surface;
    const vexlet_overlap::PixelOverlap o{static_cast<const Uint8*>(l->pixels),
                                         static_cast<const Uint8*>(r->pixels),
                                         l->pitch,
                                         r->pitch,
                                         static_cast<uint32_t>(l->w),
                                         static_cast<uint32_t>(l->h),
                                         l->format->colorkey,
                                         r->format->colorkey};
    const vexlet_overlap::PixelScans& k =
        Portable ? vexlet_overlap::kPixelScans[0] : vexlet_overlap::kChosenScans;
    auto scan = [&] { return vexlet_overlap::AnyOpaqueInBoth(bpp, o, k); };
    if (scan()) state.SkipWithError("wrong answer");
    for (auto _ : state) benchmark::DoNotOptimize(scan());
}
void BM_EngineScan(benchmark::State& s) { EngineScan<false>(s); }
void BM_PortableScan(benchmark::State& s) { EngineScan<true>(s); }
BENCHMARK(BM_EngineScan)->Apply(ScanArgs);
BENCHMARK(BM_PortableScan)->Apply(ScanArgs);
BENCHMARK(BM_HitPixelEarlyHit)->Apply(ScanArgs);

// ---- The same questions with masks, and the point and the area ----

enum class Question { kHit, kPoint, kArea };

// Asks one question of a pair, with or without masks, b at dx: 0, or half the frame and one more
// (an odd offset, so that no mask word lines up with the other's).
void Ask(benchmark::State& state, Question q, bool masks, Fixture f, bool half) {
    const int bpp = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    Pair p(bpp, n, f, half ? n / 2 + 1 : 0);
    if (masks) p.BuildMasks();
    const SDL_bool hit = f == Fixture::kNoHit ? SDL_FALSE : SDL_TRUE;
    POINT where;
    if (p.a->SpriteHitPixel(p.b.get()) != hit || p.a->SpriteHitPoint(p.b.get(), &where) != hit ||
        (p.a->SpriteHitArea(p.b.get()) > 0) != (hit == SDL_TRUE))
        state.SkipWithError("wrong answer");
    for (auto _ : state) {
        switch (q) {
        case Question::kHit: benchmark::DoNotOptimize(p.a->SpriteHitPixel(p.b.get())); break;
        case Question::kPoint:
            benchmark::DoNotOptimize(p.a->SpriteHitPoint(p.b.get(), &where));
            break;
        case Question::kArea: benchmark::DoNotOptimize(p.a->SpriteHitArea(p.b.get())); break;
        }
    }
}

void BM_MaskNoHit(benchmark::State& s) { Ask(s, Question::kHit, true, Fixture::kNoHit, false); }
void BM_MaskHalfOdd(benchmark::State& s) { Ask(s, Question::kHit, true, Fixture::kNoHit, true); }
void BM_ScanHalfOdd(benchmark::State& s) { Ask(s, Question::kHit, false, Fixture::kNoHit, true); }
void BM_MaskEarlyHit(benchmark::State& s) {
    Ask(s, Question::kHit, true, Fixture::kEarlyHit, false);
}
void BM_MaskPoint(benchmark::State& s) { Ask(s, Question::kPoint, true, Fixture::kNoHit, false); }
void BM_MaskArea(benchmark::State& s) { Ask(s, Question::kArea, true, Fixture::kNoHit, false); }
void BM_ScanPoint(benchmark::State& s) { Ask(s, Question::kPoint, false, Fixture::kNoHit, false); }
void BM_ScanArea(benchmark::State& s) { Ask(s, Question::kArea, false, Fixture::kNoHit, false); }

void MaskArgs(benchmark::internal::Benchmark* b) {
    for (int bpp : {16, 32})
        for (int n : {32, 64, 256}) b->Args({bpp, n});
}

BENCHMARK(BM_MaskNoHit)->Apply(ScanArgs);
BENCHMARK(BM_MaskHalfOdd)->Apply(MaskArgs);
BENCHMARK(BM_ScanHalfOdd)->Apply(MaskArgs);
BENCHMARK(BM_MaskEarlyHit)->Apply(MaskArgs);
BENCHMARK(BM_MaskPoint)->Apply(MaskArgs);
BENCHMARK(BM_MaskArea)->Apply(MaskArgs);
BENCHMARK(BM_ScanPoint)->Apply(MaskArgs);
BENCHMARK(BM_ScanArea)->Apply(MaskArgs);

// Building the mask of a sheet: the car's (6 x 4 frames of 32 x 32 at the demo's 16 bits) and a
// 256 x 256 one.
void BM_BuildMask(benchmark::State& state) {
    const int bpp = static_cast<int>(state.range(0));
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    SDL_Surface* s = MakeSurface(w, h, bpp);
    // The key as the sheet's pixels hold it: a wider one would match none of them.
    const Uint32 key = bpp == 16 ? kKey & 0xffff : kKey;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PutPixel(s, x, y, (x * 7 + y * 3) % 5 ? 0x123456 : key);
    s->format->colorkey = key;
    SheetSprite sheet(s, 32, 32);
    for (auto _ : state) benchmark::DoNotOptimize(sheet.BuildMask());
}
BENCHMARK(BM_BuildMask)->Args({16, 192, 128})->Args({32, 256, 256})->Args({16, 256, 256});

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

// ---- Many sprites: a group against the double loop over all pairs ----

// n sprites of 32 x 32 (a disc on a keyed 16-bit sheet, with a mask) at random places in a square
// world sized so that about 1 % of them touch another: 65 x 65 places of one sprite touch another
// at a given place, so each sprite is given 65 * 65 / 0.01 square pixels.
struct Crowd {
    std::unique_ptr<SheetSprite> sheet;
    std::vector<std::unique_ptr<Vexlet>> sprites;
    VexletGroup group;
    Crowd(int n, unsigned seed) {
        sheet = MakeDiscSprite();
        std::mt19937 rng(seed);
        const double side = std::sqrt(n * 65.0 * 65.0 / 0.01);
        std::uniform_real_distribution<float> at(0.0f, static_cast<float>(side));
        for (int i = 0; i < n; ++i) {
            sprites.push_back(std::make_unique<Vexlet>(sheet.get()));
            sprites.back()->SetPos(at(rng), at(rng));
            group.Add(sprites.back().get());
        }
    }
};

void BM_GroupHits(benchmark::State& state) {
    Crowd c(static_cast<int>(state.range(0)), 1);
    std::vector<std::pair<Vexlet*, Vexlet*>> pairs;
    c.group.Hits(pairs);
    for (auto _ : state) benchmark::DoNotOptimize(c.group.Hits(pairs));
    state.counters["pairs"] = static_cast<double>(pairs.size());
}

// The same, with every sprite moving up to 4 pixels on each axis before each call, back and forth,
// so that the kept order is re-sorted nearly sorted each time, as in a game.
void BM_GroupHitsMoving(benchmark::State& state) {
    Crowd c(static_cast<int>(state.range(0)), 1);
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> speed(-4.0f, 4.0f);
    std::vector<std::pair<float, float>> velocity(c.sprites.size());
    for (auto& v : velocity) v = {speed(rng), speed(rng)};
    std::vector<std::pair<Vexlet*, Vexlet*>> pairs;
    c.group.Hits(pairs);
    float way = 1.0f;
    for (auto _ : state) {
        for (size_t i = 0; i < c.sprites.size(); ++i) {
            c.sprites[i]->m_PosX += way * velocity[i].first;
            c.sprites[i]->m_PosY += way * velocity[i].second;
        }
        way = -way;
        benchmark::DoNotOptimize(c.group.Hits(pairs));
    }
}

void BM_GroupHitsPixel(benchmark::State& state) {
    Crowd c(static_cast<int>(state.range(0)), 1);
    std::vector<std::pair<Vexlet*, Vexlet*>> pairs;
    c.group.Hits(pairs, SDL_TRUE);
    for (auto _ : state) benchmark::DoNotOptimize(c.group.Hits(pairs, SDL_TRUE));
}

void BM_AllPairs(benchmark::State& state) {
    Crowd c(static_cast<int>(state.range(0)), 1);
    std::vector<std::pair<Vexlet*, Vexlet*>> pairs;
    for (auto _ : state) {
        pairs.clear();
        const size_t n = c.sprites.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                if (c.sprites[i]->SpriteHit(c.sprites[j].get()))
                    pairs.emplace_back(c.sprites[i].get(), c.sprites[j].get());
        benchmark::DoNotOptimize(pairs.data());
    }
}

// 1000 bullets against 100 enemies, in one world.
void BM_GroupBulletsEnemies(benchmark::State& state) {
    Crowd bullets(1000, 2);
    Crowd enemies(100, 3);
    const float scale = static_cast<float>(std::sqrt(1000.0 / 100.0));
    for (auto& e : enemies.sprites) e->SetPos(e->m_PosX * scale, e->m_PosY * scale);
    std::vector<std::pair<Vexlet*, Vexlet*>> pairs;
    bullets.group.Hits(enemies.group, pairs);
    for (auto _ : state) benchmark::DoNotOptimize(bullets.group.Hits(enemies.group, pairs));
}

BENCHMARK(BM_GroupHits)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_GroupHitsMoving)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_GroupHitsPixel)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_AllPairs)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_GroupBulletsEnemies);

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
