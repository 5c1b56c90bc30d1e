// A scene of 1000 shadowed 32 x 32 sprites on a 640 x 480 software screen, drawn by the class
// (masked, so that it paints them itself), by the class without a mask (SDL's two blits a
// sprite), and by the peer an experienced SDL 1.2 user would write: SDL_BlitSurface of a shadow
// and a frame sheet both keyed with SDL_RLEACCEL, the shadow at per-surface alpha. sdl12-compat
// takes the flag and ignores it, so there the peer is SDL 2's plain keyed blits.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Vexlet.h"
#include "surfaces.h"

namespace {

constexpr int kSprites = 1000, kSize = 32, kW = 640, kH = 480;
constexpr Uint8 kGrey = 96;
constexpr Uint32 kAlpha = 125;
constexpr int kOffset = 4;

// 8 x 3 frames, each a rounded body over about 40 % of its cell, keyed by magenta; the places and
// frames of the sprites, the same for every way of drawing them.
struct Scene {
    SDL_Surface* screen;
    std::unique_ptr<testing_sdl::SheetSprite> first;
    std::vector<std::unique_ptr<Vexlet>> sprites;

    Scene(int bpp, bool masked) {
        screen = testing_sdl::MakeSurface(kW, kH, bpp);
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 40, 120, 40));
        SDL_Surface* sheet = testing_sdl::MakeEllipseSheet(kSize, bpp, 0.42, 0.30);
        first = std::make_unique<testing_sdl::SheetSprite>(sheet, kSize, kSize);
        first->SetColorKey(255, 0, 255);
        if (masked) first->BuildMask();
        std::mt19937 rng(9);
        for (int i = 0; i < kSprites; ++i) {
            sprites.push_back(std::make_unique<Vexlet>(first.get()));
            Vexlet& v = *sprites.back();
            v.InitShadow(kOffset, kOffset, kGrey, kAlpha);
            v.m_Frame = int(rng() % 24);
            v.SetPos(float(rng() % (kW - kSize - kOffset)), float(rng() % (kH - kSize - kOffset)));
        }
    }
    ~Scene() {
        sprites.clear();
        first.reset();
        SDL_FreeSurface(screen);
    }
};

void Report(benchmark::State& state) {
    state.counters["sprites_per_60Hz_frame"] = benchmark::Counter(
        kSprites / 60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The class's Draw of every sprite: painted by the class (range 1: masked) or by SDL's blits.
void BM_SceneDraw(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        for (const auto& v : scene.sprites) v->Draw(scene.screen, 0, 0);
    benchmark::ClobberMemory();
    Report(state);
}
BENCHMARK(BM_SceneDraw)->ArgsProduct({{16, 32}, {1, 0}});

// The peer: copies of the sheet and of one sprite's shadow, keyed with SDL_RLEACCEL, blitted
// shadow first, then frame, at the same places.
void BM_SceneSdlRle(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), false);
    SDL_Surface* sheet =
        SDL_ConvertSurface(scene.first->m_Surface, scene.screen->format, SDL_SWSURFACE);
    SDL_Surface* shadow =
        SDL_ConvertSurface(scene.sprites[0]->m_Shadow, scene.screen->format, SDL_SWSURFACE);
    if (!sheet || !shadow) {
        state.SkipWithError("no copy of the sheet or the shadow");
        SDL_FreeSurface(sheet);
        SDL_FreeSurface(shadow);
        return;
    }
    SDL_SetColorKey(sheet, SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_MapRGB(sheet->format, 255, 0, 255));
    SDL_SetColorKey(shadow, SDL_SRCCOLORKEY | SDL_RLEACCEL,
                    scene.sprites[0]->m_Shadow->format->colorkey);
    SDL_SetAlpha(shadow, SDL_SRCALPHA | SDL_RLEACCEL, kAlpha);
    struct Place {
        SDL_Rect from, to, shade;
    };
    std::vector<Place> places;
    for (const auto& v : scene.sprites) {
        const Sint16 fx = Sint16(v->m_Frame % 8 * kSize), fy = Sint16(v->m_Frame / 8 * kSize);
        const Sint16 x = Sint16(v->m_PosX), y = Sint16(v->m_PosY);
        places.push_back({{fx, fy, kSize, kSize},
                          {x, y, kSize, kSize},
                          {Sint16(x + kOffset), Sint16(y + kOffset), kSize, kSize}});
    }
    for (auto _ : state)
        for (Place p : places) {  // SDL_BlitSurface clips the destination rectangles it is given
            SDL_BlitSurface(shadow, &p.from, scene.screen, &p.shade);
            SDL_BlitSurface(sheet, &p.from, scene.screen, &p.to);
        }
    benchmark::ClobberMemory();
    Report(state);
    SDL_FreeSurface(sheet);
    SDL_FreeSurface(shadow);
}
BENCHMARK(BM_SceneSdlRle)->Arg(16)->Arg(32);

}  // namespace
