// Benchmarks of VexletGroup in the layouts games make, each in both forms (one group's Hits, and
// the same sprites split between two groups), by rectangles and by pixels, at 1 000, 10 000 and
// 100 000 sprites: the time per sprite and per pair found; the broad phase alone on the same
// sprites' frames, for how much of a call is the sweep and how much the read of the sprites; a
// plain sort-and-sweep of the same frames, the baseline Hits is held to. And removing every other
// sprite through At(), and one sprite added to and removed from G groups.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Vexlet.h"
#include "VexletGroup.h"
#include "frame_rect.h"
#include "group/broadphase.h"
#include "surfaces.h"

namespace {

using testing_sdl::MakeDiscSprite;
using testing_sdl::MakeSurface;
using testing_sdl::PutPixel;
using testing_sdl::SheetSprite;

// Each layout with its name, as the benchmarks' labels give it and scripts/bench shows it: one
// list, read by the layout's number.
#define VEXLET_LAYOUTS(X)                                                                          \
    X(kUniform, "uniform field")          /* random places, about 1 % touching another */          \
    X(kColumn, "one column, 40 px apart") /* one x */                                              \
    X(kRow, "one row")                    /* one y, 40 px apart */                                 \
    X(kColumnTall, "the column and one 1 x 40N frame") /* far to the side */                       \
    X(kColumnFar, "the column and one sprite at y = 10^9")                                         \
    X(kCorridor, "a 2000-px-wide corridor")        /* as tall as the uniform field's area needs */ \
    X(kHugeOne, "one frame as large as the field") /* among the uniform field */                   \
    X(kWalls, "ten long walls across the field")                                                   \
    X(kFarBeyond, "one sprite at x = 3 x 10^9") /* beside the uniform field */                     \
    X(kStacked, "all at one place (pairs N^2/2)")                                                  \
    X(kClusters, "clusters of 50 at one place") /* spread over the field */                        \
    X(kJumping, "every sprite at a new place each call")                                           \
    X(kParked, "all parked in a row at y = 10^9")             /* 40 px apart */                    \
    X(kColumnParked, "the column, every other sprite parked") /* a pool of inactive ones */        \
    X(kShafts, "two shafts 2 x 10^7 px apart")                                                     \
    X(kRooms, "two rooms 10^7 px apart") /* two uniform fields */                                  \
    X(kFieldParked, "uniform field, 1 in 5 parked")                                                \
    X(kWallsFloor, "walls (every tenth) and a floor") /* 4 px walls as tall as the field */        \
    X(kWallsOnly, "the walls without the floor")                                                   \
    X(kWallsShort, "walls of 32 x 3200 (every tenth), a floor")                                    \
    X(kHalfParked, "uniform field, half parked at y = 10^9")                                       \
    X(kHugeTen, "ten frames as large as the field")

enum Layout {
#define VEXLET_LAYOUT_ENUM(id, name) id,
    VEXLET_LAYOUTS(VEXLET_LAYOUT_ENUM)
#undef VEXLET_LAYOUT_ENUM
        kLayouts
};

const char* const kNames[] = {
#define VEXLET_LAYOUT_NAME(id, name) name,
    VEXLET_LAYOUTS(VEXLET_LAYOUT_NAME)
#undef VEXLET_LAYOUT_NAME
};

constexpr float kParkedY = 1e9f;  // where a game keeps its inactive sprites
constexpr float kShaftGap = 2e7f;
constexpr float kRoomGap = 1e7f;

// Sheetless sprites for rectangles, whose frame sizes are set by hand; for pixels, the 32 x 32
// sprites share a masked sheet (a disc) and the walls and huge frames have none, so that their
// pixel tests say no at once.
struct World {
    std::unique_ptr<SheetSprite> sheet;
    std::vector<std::unique_ptr<Vexlet>> sprites;
    VexletGroup one, a, b;
    double side = 0;
    std::mt19937 rng{11};

    Vexlet* Sprite(float x, float y, int w = 32, int h = 32) {
        if (sheet && w == 32 && h == 32) {
            sprites.push_back(std::make_unique<Vexlet>(sheet.get()));
        } else {
            sprites.push_back(std::make_unique<Vexlet>());
            sprites.back()->m_BlockWidth = w;
            sprites.back()->m_BlockHeight = h;
        }
        Vexlet* s = sprites.back().get();
        s->SetPos(x, y);
        return s;
    }
    float At() { return At(side); }
    float At(double range) {
        return std::uniform_real_distribution<float>(0.0f, float(range))(rng);
    }

    World(Layout layout, int n, bool pixel) {
        if (pixel) {
            sheet = MakeDiscSprite();
        }
        side = std::sqrt(n * 65.0 * 65.0 / 0.01);
        const int plain = layout == kHugeOne || layout == kColumnTall || layout == kColumnFar ||
                                  layout == kFarBeyond
                              ? n - 1
                          : layout == kWalls || layout == kHugeTen ? n - 10
                                                                   : n;
        const double room = std::sqrt(n / 2 * 65.0 * 65.0 / 0.01);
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
            case kParked: Sprite(40.0f * i, kParkedY); break;
            case kColumnParked:
                Sprite(i % 2 ? 40.0f * (i / 2) : 100.0f, i % 2 ? kParkedY : 40.0f * (i / 2));
                break;
            case kShafts:
                Sprite(100.0f, 40.0f * (i % (n / 2)) + (i < n / 2 ? 0.0f : kShaftGap));
                break;
            case kRooms: Sprite(At(room), At(room) + (i < n / 2 ? 0.0f : kRoomGap)); break;
            case kFieldParked:
                if (i % 5 == 4)
                    Sprite(40.0f * (i / 5), kParkedY);
                else
                    Sprite(At(), At());
                break;
            case kHalfParked:
                if (i % 2)
                    Sprite(40.0f * (i / 2), kParkedY);
                else
                    Sprite(At(), At());
                break;
            case kWallsShort:
                if (i % 10 == 9)
                    Sprite(At(), At(), 32, 3200);
                else if (i == 0)
                    Sprite(0.0f, At(), int(side), 4);
                else
                    Sprite(At(), At());
                break;
            case kWallsFloor:
            case kWallsOnly:
                if (i % 10 == 9)
                    Sprite(At(), 0.0f, 4, int(side));
                else if (layout == kWallsFloor && i == 0)
                    Sprite(0.0f, At(), int(side), 4);
                else
                    Sprite(At(), At());
                break;
            default: Sprite(At(), At()); break;
            }
        }
        if (layout == kColumnTall) Sprite(5000.0f, 0.0f, 1, 40 * n);
        if (layout == kColumnFar) Sprite(100.0f, kParkedY);
        if (layout == kHugeOne) Sprite(0.0f, 0.0f, int(side), int(side));
        if (layout == kFarBeyond) Sprite(3e9f, 100.0f);
        if (layout == kHugeTen)
            for (int h = 0; h < 10; ++h) Sprite(float(side * h / 100), 0.0f, int(side), int(side));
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
    const SDL_bool pixel = state.range(2) ? SDL_TRUE : SDL_FALSE;
    World w(layout, n, pixel);
    std::vector<std::pair<Vexlet*, Vexlet*>> pairs;
    auto call = [&] { return twoGroups ? w.a.Hits(w.b, pairs, pixel) : w.one.Hits(pairs, pixel); };
    call();
    for (auto _ : state) {
        if (layout == kJumping)
            for (auto& s : w.sprites) s->SetPos(w.At(), w.At());
        benchmark::DoNotOptimize(call());
    }
    state.SetLabel(std::string(kNames[layout]) + (pixel ? ", pixels" : ""));
    state.counters["pairs"] = double(pairs.size());
    // ns per sprite and pair: the time of one call over (sprites + pairs).
    state.counters["per"] =
        benchmark::Counter(double(state.iterations()) * (n + pairs.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The sizes of a layout: 1 000 and 10 000 sprites in the default run, 100 000 (and all at one
// place at 10 000, 5 * 10^7 pairs) in the ...Large benchmarks, which --benchmark_filter=-Large
// leaves out.
bool Large(int layout, int n) { return n > 10000 || (layout == kStacked && n > 1000); }

template <bool large>
void Layouts(benchmark::internal::Benchmark* b) {
    for (int layout = 0; layout < kLayouts; ++layout)
        for (int n : {1000, 10000, 100000})
            for (int pixel : {0, 1}) {
                if (layout == kStacked && n > 10000) continue;  // 5 * 10^9 pairs would not fit
                if (Large(layout, n) == large) b->Args({layout, n, pixel});
            }
    b->Unit(benchmark::kMicrosecond);
}

void BM_LayoutOne(benchmark::State& state) { Run(state, false); }
void BM_LayoutTwo(benchmark::State& state) { Run(state, true); }
void BM_LayoutOneLarge(benchmark::State& state) { Run(state, false); }
void BM_LayoutTwoLarge(benchmark::State& state) { Run(state, true); }
// The broad phase alone, by rectangles, on the frames of one group's sprites read once, as Hits
// reads them: what is left of a call is the read of the sprites' fields (on two cache lines each,
// wherever the game keeps them) and the pairs handed over. Not for the jumping sprites, whose
// frames change before each call.
void Sweep(benchmark::State& state) {
    const auto layout = static_cast<Layout>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    World w(layout, n, false);
    vexlet_broadphase::BoxList boxes;
    boxes.Resize(w.sprites.size());
    for (size_t i = 0; i < w.sprites.size(); ++i) {
        boxes[i] = vexlet_frame::Of(*w.sprites[i]);
    }
    vexlet_broadphase::Sweep sweep;
    size_t pairs = 0;
    const auto count = [](void* found, const vexlet_broadphase::Pair*, size_t m) {
        *static_cast<size_t*>(found) += m;
    };
    sweep.Pairs(boxes, count, &pairs);  // sorted once, as by an earlier call
    for (auto _ : state) {
        pairs = 0;
        benchmark::DoNotOptimize(sweep.Pairs(boxes, count, &pairs));
    }
    state.SetLabel(kNames[layout]);
    state.counters["pairs"] = double(pairs);
    state.counters["per"] =
        benchmark::Counter(double(state.iterations()) * (n + pairs),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The baseline a game would write itself: the same sprites' frames read into a packed array,
// std::sort by left edge, and a sweep along x, each call; the pairs handed over as Hits hands
// them. Beside BM_LayoutOne by rectangles, in the same run, for how much Hits gains over it.
void PlainSweep(benchmark::State& state) {
    const auto layout = static_cast<Layout>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    World w(layout, n, false);
    struct Packed {
        int64_t left, top, right, bottom;
        Vexlet* sprite;
    };
    std::vector<Packed> boxes(w.sprites.size());
    std::vector<std::pair<Vexlet*, Vexlet*>> pairs;
    const auto call = [&] {
        for (size_t i = 0; i < w.sprites.size(); ++i) {
            const vexlet_frame::Rect r = vexlet_frame::Of(*w.sprites[i]);
            boxes[i] = {r.left, r.top, r.right, r.bottom, w.sprites[i].get()};
        }
        std::sort(boxes.begin(), boxes.end(),
                  [](const Packed& a, const Packed& b) { return a.left < b.left; });
        pairs.clear();
        for (auto a = boxes.begin(); a != boxes.end(); ++a)
            for (auto b = a + 1; b != boxes.end() && b->left <= a->right; ++b)
                if (b->top <= a->bottom && b->bottom >= a->top)
                    pairs.emplace_back(a->sprite, b->sprite);
        return pairs.size();
    };
    call();
    for (auto _ : state) {
        if (layout == kJumping)
            for (auto& s : w.sprites) s->SetPos(w.At(), w.At());
        benchmark::DoNotOptimize(call());
    }
    state.SetLabel(kNames[layout]);
    state.counters["pairs"] = double(pairs.size());
    state.counters["per"] =
        benchmark::Counter(double(state.iterations()) * (n + pairs.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <bool large>
void PlainLayouts(benchmark::internal::Benchmark* b) {
    for (int layout = 0; layout < kLayouts; ++layout)
        for (int n : {1000, 10000, 100000})
            if (!(layout == kStacked && n > 10000) && Large(layout, n) == large)
                b->Args({layout, n});
    b->Unit(benchmark::kMicrosecond);
}

template <bool large>
void SweepLayouts(benchmark::internal::Benchmark* b) {
    for (int layout = 0; layout < kLayouts; ++layout)
        for (int n : {1000, 10000, 100000})
            if (layout != kJumping && !(layout == kStacked && n > 10000) &&
                Large(layout, n) == large)
                b->Args({layout, n});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_LayoutOne)->Apply(Layouts<false>);
BENCHMARK(BM_LayoutTwo)->Apply(Layouts<false>);
BENCHMARK(BM_LayoutOneLarge)->Apply(Layouts<true>);
BENCHMARK(BM_LayoutTwoLarge)->Apply(Layouts<true>);
void BM_SweepAlone(benchmark::State& state) { Sweep(state); }
void BM_SweepAloneLarge(benchmark::State& state) { Sweep(state); }
BENCHMARK(BM_SweepAlone)->Apply(SweepLayouts<false>);
BENCHMARK(BM_SweepAloneLarge)->Apply(SweepLayouts<true>);
void BM_PlainSweep(benchmark::State& state) { PlainSweep(state); }
void BM_PlainSweepLarge(benchmark::State& state) { PlainSweep(state); }
BENCHMARK(BM_PlainSweep)->Apply(PlainLayouts<false>);
BENCHMARK(BM_PlainSweepLarge)->Apply(PlainLayouts<true>);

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
