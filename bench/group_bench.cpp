// Benchmarks of VexletGroup in the layouts games make, each in both forms (one group's Hits, and
// the same sprites split between two groups), at 1 000, 10 000 and 100 000 sprites: the time per
// sprite and per pair of touching rectangles. And removing every other sprite through At(), and
// one sprite added to and removed from G groups.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "Vexlet.h"
#include "VexletGroup.h"

namespace {

enum Layout {
    kUniform,     // random places, about 1 % of sprites touching another
    kColumn,      // one x, 40 px apart
    kRow,         // one y, 40 px apart
    kColumnTall,  // the column, and one 1 x 40N sprite far to the side
    kColumnFar,   // the column, and one sprite parked at y = 10^9
    kCorridor,    // 2000 px wide and as tall as the uniform field's area needs
    kHugeOne,     // the uniform field, and one sprite as large as the field
    kWalls,       // the uniform field, and ten long thin walls across it
    kFarBeyond,   // the uniform field, and one sprite at x = 3 * 10^9
    kStacked,     // all at one place
    kClusters,    // clusters of 50 at one place, spread over the field
    kJumping,     // the uniform field, every sprite at a new place before each call
    kLayouts
};

const char* const kNames[] = {"uniform",    "column",   "row",      "column+tall",
                              "column+far", "corridor", "huge one", "walls",
                              "far beyond", "stacked",  "clusters", "jumping"};

// Sprites without a sheet: rectangles are all Hits reads. Frame sizes are set by hand.
struct World {
    std::vector<std::unique_ptr<Vexlet>> sprites;
    VexletGroup one, a, b;
    double side = 0;
    std::mt19937 rng{11};

    Vexlet* Sprite(float x, float y, int w = 32, int h = 32) {
        sprites.push_back(std::make_unique<Vexlet>());
        Vexlet* s = sprites.back().get();
        s->m_BlockWidth = w;
        s->m_BlockHeight = h;
        s->SetPos(x, y);
        return s;
    }
    float At() { return std::uniform_real_distribution<float>(0.0f, float(side))(rng); }

    World(Layout layout, int n) {
        side = std::sqrt(n * 65.0 * 65.0 / 0.01);
        const int plain = layout == kHugeOne || layout == kColumnTall || layout == kColumnFar ||
                                  layout == kFarBeyond
                              ? n - 1
                          : layout == kWalls ? n - 10
                                             : n;
        for (int i = 0; i < plain; ++i) {
            switch (layout) {
            case kColumn:
            case kColumnTall:
            case kColumnFar: Sprite(100.0f, 40.0f * i); break;
            case kRow: Sprite(40.0f * i, 100.0f); break;
            case kCorridor:
                Sprite(std::uniform_real_distribution<float>(0, 2000)(rng),
                       std::uniform_real_distribution<float>(0, float(side * side / 2000))(rng));
                break;
            case kStacked: Sprite(500.0f, 500.0f); break;
            case kClusters: {
                if (i % 50 == 0)
                    Sprite(At(), At());
                else
                    Sprite(sprites[i - i % 50]->m_PosX, sprites[i - i % 50]->m_PosY);
                break;
            }
            default: Sprite(At(), At()); break;
            }
        }
        if (layout == kColumnTall) Sprite(5000.0f, 0.0f, 1, 40 * n);
        if (layout == kColumnFar) Sprite(100.0f, 1e9f);
        if (layout == kHugeOne) Sprite(0.0f, 0.0f, int(side), int(side));
        if (layout == kFarBeyond) Sprite(3e9f, 100.0f);
        if (layout == kWalls)
            for (int w = 0; w < 10; ++w) Sprite(float(side * (w + 0.5) / 10), 0.0f, 8, int(side));
        for (size_t i = 0; i < sprites.size(); ++i) {
            one.Add(sprites[i].get());
            (i % 2 ? b : a).Add(sprites[i].get());
        }
    }
};

void Run(benchmark::State& state, bool twoGroups) {
    const auto layout = static_cast<Layout>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    World w(layout, n);
    std::vector<std::pair<Vexlet*, Vexlet*>> pairs;
    auto call = [&] { return twoGroups ? w.a.Hits(w.b, pairs) : w.one.Hits(pairs); };
    call();
    for (auto _ : state) {
        if (layout == kJumping)
            for (auto& s : w.sprites) s->SetPos(w.At(), w.At());
        benchmark::DoNotOptimize(call());
    }
    state.SetLabel(kNames[layout]);
    state.counters["pairs"] = double(pairs.size());
    // ns per sprite and pair: the time of one call over (sprites + pairs).
    state.counters["per"] =
        benchmark::Counter(double(state.iterations()) * (n + pairs.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LayoutOne(benchmark::State& state) { Run(state, false); }
void BM_LayoutTwo(benchmark::State& state) { Run(state, true); }

void Layouts(benchmark::internal::Benchmark* b) {
    for (int layout = 0; layout < kLayouts; ++layout)
        for (int n : {1000, 10000, 100000}) {
            if (layout == kStacked && n > 10000) continue;  // 5 * 10^9 pairs would not fit
            b->Args({layout, n});
        }
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_LayoutOne)->Apply(Layouts);
BENCHMARK(BM_LayoutTwo)->Apply(Layouts);

// Every other sprite removed through At(), from the last down, then added back: the time of one
// round over n sprites.
void BM_RemoveThroughAt(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Vexlet>> sprites;
    for (int i = 0; i < n; ++i) sprites.push_back(std::make_unique<Vexlet>());
    VexletGroup g;
    for (auto _ : state) {
        state.PauseTiming();
        g.Clear();
        for (auto& s : sprites) g.Add(s.get());
        state.ResumeTiming();
        for (int i = g.Size() - 1; i >= 0; --i)
            if (i % 2) g.Remove(g.At(i));
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_RemoveThroughAt)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One sprite added to G groups, then removed from each.
void BM_OneSpriteInGroups(benchmark::State& state) {
    const int g = static_cast<int>(state.range(0));
    std::vector<VexletGroup> groups(static_cast<size_t>(g));
    Vexlet s;
    for (auto _ : state) {
        for (VexletGroup& group : groups) group.Add(&s);
        for (VexletGroup& group : groups) group.Remove(&s);
    }
}
BENCHMARK(BM_OneSpriteInGroups)->Arg(1600)->Arg(16000)->Unit(benchmark::kMicrosecond);

}  // namespace
