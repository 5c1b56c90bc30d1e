// The swarm example's pass (moves, one group's pixel Hits, drawing on a 640 x 480 x 16 software
// screen) at thousands of cars, with masks and without; and the memory the cars take with one
// shared shadow and with a shadow each. Run from anywhere: it reads the swarm's pictures from
// their build folder. Each memory figure is best taken in a process of its own
// (--benchmark_filter=BM_SwarmMemory/2000/1), as freed memory stays with the process.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "swarm.h"

namespace {

SDL_Surface* g_screen = nullptr;

// The resident memory of this process, in kB, from /proc/self/status.
long RssKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

// One pass of the game at 60 passes a second: Update, Collide, Render, as Frame runs them.
void BM_SwarmPass(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    swarm::Swarm game(1, cars);
    if (!game.Load()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    game.SetMasks(state.range(1) != 0);
    Uint32 now = 1000;
    double draw = 0, collide = 0, pairs = 0;
    for (auto _ : state) {
        now += 16;
        game.Update(now, 1.0 / 60);
        game.Collide();
        game.Render(g_screen);
        draw += game.DrawMs();
        collide += game.CollideMs();
        pairs += static_cast<double>(game.Pairs().size());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["draw_ms"] = draw / n;
    state.counters["collide_ms"] = collide / n;
    state.counters["pairs"] = pairs / n;
}
BENCHMARK(BM_SwarmPass)
    ->ArgsProduct({{1000, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 7000, 10000}, {1, 0}})
    ->ArgNames({"cars", "masks"})
    ->Unit(benchmark::kMillisecond);

// The memory that loading the sheets and making the cars takes, shared shadow (1) or one each.
void BM_SwarmMemory(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    const bool shared = state.range(1) != 0;
    long grown = 0;
    for (auto _ : state) {
        const long before = RssKb();
        auto game = std::make_unique<swarm::Swarm>(1, cars, !shared);
        if (!game->Load()) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        grown = RssKb() - before;
        benchmark::DoNotOptimize(game.get());
    }
    state.counters["rss_grown_MB"] = grown / 1024.0;
}
BENCHMARK(BM_SwarmMemory)
    ->ArgsProduct({{2000, 10000}, {1, 0}})
    ->ArgNames({"cars", "shared"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || chdir(VEXLET_SWARM_ASSETS) != 0) return 1;
    g_screen = SDL_SetVideoMode(swarm::kWidth, swarm::kHeight, 16, SDL_SWSURFACE);
    if (!g_screen) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
