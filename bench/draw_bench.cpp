// Benchmarks of Draw: with its shadow, painted by the class (a masked sheet) and blitted by SDL (no
// mask), against one bare keyed SDL blit of the frame alone and against copying the same rows of
// the target with memcpy; and a scene of a thousand shadowed sprites of a group.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Vexlet.h"
#include "VexletGroup.h"
#include "paint/paint.h"
#include "surfaces.h"

namespace {

using testing_sdl::MakeEllipseSheet;
using testing_sdl::MakeSurface;
using testing_sdl::PutPixel;
using testing_sdl::SheetSprite;

// A sheet of 8 x 3 frames of n x n pixels, each frame a car-like rounded body over about 40 % of
// it, keyed by magenta; drawn with its shadow (grey 96, alpha 125, offset 4, 4) at 64 places
// spread over a 640 x 480 software screen, one place a call.
struct Sprites {
    SDL_Surface* screen;
    std::unique_ptr<SheetSprite> sprite;
    std::vector<std::pair<float, float>> places;
    size_t next = 0;
    int n;

    Sprites(int bpp, int size, bool masked) : n(size) {
        screen = MakeSurface(640, 480, bpp);
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 40, 120, 40));
        // About 40 % of each cell opaque.
        SDL_Surface* sheet = MakeEllipseSheet(n, bpp, 0.42, 0.30);
        sprite = std::make_unique<SheetSprite>(sheet, n, n);
        sprite->SetColorKey(255, 0, 255);
        sprite->InitShadow(4, 4, 96, 125);
        sprite->m_Frame = 9;
        if (masked) sprite->BuildMask();
        std::mt19937 rng(5);
        for (int i = 0; i < 64; ++i)
            places.emplace_back(float(rng() % (640 - n - 4)), float(rng() % (480 - n - 4)));
    }
    ~Sprites() { SDL_FreeSurface(screen); }
    const std::pair<float, float>& Next() {
        next = (next + 1) % places.size();
        return places[next];
    }
};

void Run(benchmark::State& state, bool masked) {
    Sprites s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), masked);
    for (auto _ : state) {
        const auto& at = s.Next();
        s.sprite->SetPos(at.first, at.second);
        s.sprite->Draw(s.screen, 0, 0);
    }
    benchmark::ClobberMemory();
}

// Draw with its shadow, painted by the class.
void BM_DrawMasked(benchmark::State& state) { Run(state, true); }
// Draw with its shadow, blitted by SDL.
void BM_DrawBlitted(benchmark::State& state) { Run(state, false); }

// One bare keyed SDL blit of the frame alone, no shadow.
void BM_KeyedFrameBlit(benchmark::State& state) {
    Sprites s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
    const Uint16 n = Uint16(s.n);
    for (auto _ : state) {
        const auto& at = s.Next();
        SDL_Rect from = {Sint16(n), Sint16(n), n, n};
        SDL_Rect to = {Sint16(at.first), Sint16(at.second), n, n};
        SDL_BlitSurface(s.sprite->m_Surface, &from, s.screen, &to);
    }
    benchmark::ClobberMemory();
}

// The memory floor: the frame's rows of the target copied with memcpy, once each, as a frame's
// keyed copy must at least read and write them.
void BM_DrawFloor(benchmark::State& state) {
    Sprites s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
    std::vector<Uint8> rows(size_t(s.n) * 4 * size_t(s.n));
    const size_t bytes = size_t(s.n) * s.screen->format->BytesPerPixel;
    for (auto _ : state) {
        const auto& at = s.Next();
        Uint8* p = testing_sdl::PixelAddress(s.screen, int(at.first), int(at.second));
        for (int y = 0; y < s.n; ++y) std::memcpy(p + y * s.screen->pitch, &rows[y * bytes], bytes);
        benchmark::ClobberMemory();
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int bpp : {16, 32})
        for (int n : {32, 64}) b->Args({bpp, n});
}
BENCHMARK(BM_DrawMasked)->Apply(Sizes);
BENCHMARK(BM_DrawBlitted)->Apply(Sizes);
BENCHMARK(BM_KeyedFrameBlit)->Apply(Sizes);
BENCHMARK(BM_DrawFloor)->Apply(Sizes);

// The shadow's blend alone, of a 32 x 32 frame about 40 % opaque, through each kernel the
// processor runs: one pixel at a time (0), 16-byte vectors (1), AVX2 (2).
void BM_PaintBlend(benchmark::State& state) {
    using vexlet_kernels::Kernels;
    const auto kernels = static_cast<Kernels>(state.range(0));
    const int bytes = static_cast<int>(state.range(1)) / 8;
    if (!vexlet_kernels::Has(kernels)) {
        state.SkipWithError("not on this processor");
        return;
    }
    const vexlet_paint::Format f = bytes == 2 ? vexlet_paint::Format{2, {11, 5, 0}, {3, 2, 3}}
                                              : vexlet_paint::Format{4, {16, 8, 0}, {0, 0, 0}};
    const uint32_t key = bytes == 2 ? 0xf81f : 0xff00ff, grey = bytes == 2 ? 0x630c : 0x606060;
    const long pitch = 32 * bytes;
    std::vector<Uint8> src(pitch * 32), dst(pitch * 32 + 64, 0x5a);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double dx = (x - 15.5) / 13.4, dy = (y - 15.5) / 9.6;
            const uint32_t v = dx * dx + dy * dy < 1.0 ? grey : key;
            std::memcpy(&src[y * pitch + x * bytes], &v, bytes);
        }
    const vexlet_paint::Rows rows{src.data(), pitch, dst.data() + 2, pitch, 32, 32};
    for (auto _ : state) {
        vexlet_paint::Set(kernels).Blend(f, rows, key, 125);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintBlend)->ArgsProduct({{0, 1, 2}, {16, 32}});

// A scene: 1000 shadowed 32 x 32 sprites sharing one sheet, in a group, drawn onto a 640 x 480 x
// 16 screen; the time of one frame's VexletGroup::Draw.
void BM_GroupScene(benchmark::State& state) {
    const bool masked = state.range(0) != 0;
    Sprites s(16, 32, masked);
    std::vector<std::unique_ptr<Vexlet>> sprites;
    VexletGroup group;
    std::mt19937 rng(9);
    for (int i = 0; i < 1000; ++i) {
        sprites.push_back(std::make_unique<Vexlet>(s.sprite.get()));
        Vexlet& v = *sprites.back();
        v.InitShadow(4, 4, 96, 125);
        v.m_Frame = int(rng() % 24);
        v.SetPos(float(rng() % 604), float(rng() % 444));
        group.Add(&v);
    }
    for (auto _ : state) group.Draw(s.screen, 0, 0);
    benchmark::ClobberMemory();
    state.counters["sprites_per_60Hz_frame"] = benchmark::Counter(
        1000.0 * (1.0 / 60.0) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GroupScene)->Arg(1)->Arg(0);

}  // namespace
