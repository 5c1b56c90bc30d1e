// VexletGroup: the same pairs as the double loop over SpriteHit and SpriteHitPixel, drawing in
// the order of Add, and no sprite reported or drawn after it is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Vexlet.h"
#include "VexletGroup.h"
#include "fewer_cases.h"
#include "sdl_spy.h"
#include "surfaces.h"

using namespace testing_sdl;

namespace {

using Pairs = std::vector<std::pair<Vexlet*, Vexlet*>>;
using PairSet = std::set<std::pair<Vexlet*, Vexlet*>>;

PairSet AsSet(const Pairs& p) { return PairSet(p.begin(), p.end()); }

// A 16 x 16 sheet keyed magenta, opaque in a disc, so that pixel mode differs from rectangles.
SDL_Surface* DiscSheet() {
    SDL_Surface* s = MakeSurface(16, 16, 32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            PutPixel(s, x, y, (x - 8) * (x - 8) + (y - 8) * (y - 8) < 40 ? 0x336699 : 0xff00ff);
    s->format->colorkey = 0xff00ff;
    return s;
}

// The oracle: the double loop over SpriteHit (or SpriteHitPixel) over the sprites the test itself
// put in the group, in the order it added them; nothing read back from the group.
PairSet BruteForce(const std::vector<Vexlet*>& g, SDL_bool pixel) {
    PairSet out;
    for (size_t i = 0; i < g.size(); ++i)
        for (size_t j = i + 1; j < g.size(); ++j)
            if (pixel ? g[i]->SpriteHitPixel(g[j]) : g[i]->SpriteHit(g[j])) out.emplace(g[i], g[j]);
    return out;
}

PairSet BruteForce(const std::vector<Vexlet*>& a, const std::vector<Vexlet*>& b, SDL_bool pixel) {
    PairSet out;
    for (Vexlet* s : a)
        for (Vexlet* t : b)
            if (s != t && (pixel ? s->SpriteHitPixel(t) : s->SpriteHit(t))) out.emplace(s, t);
    return out;
}

// A group and the list of the sprites the test added to it, in that order.
struct Tracked {
    VexletGroup group;
    std::vector<Vexlet*> added;
    void Add(Vexlet* s) {
        group.Add(s);
        added.push_back(s);
    }
};

// Both forms, against the oracle: the pairs, each once.
void ExpectTheBruteForcePairs(Tracked& a, Tracked& b, SDL_bool pixel) {
    Pairs found;
    const PairSet expected = BruteForce(a.added, pixel);
    ASSERT_EQ(a.group.Hits(found, pixel), static_cast<int>(expected.size()));
    ASSERT_EQ(found.size(), AsSet(found).size()) << "a pair reported twice";
    ASSERT_EQ(AsSet(found), expected);  // each as (added earlier, added later)
    const PairSet across = BruteForce(a.added, b.added, pixel);
    ASSERT_EQ(a.group.Hits(b.group, found, pixel), static_cast<int>(across.size()));
    ASSERT_EQ(found.size(), AsSet(found).size()) << "a pair reported twice";
    ASSERT_EQ(AsSet(found), across);
}

// Random groups of up to 300 sprites on two shared sheets, some without a sheet, of frame sizes
// from 0 to 40 (so that some rectangles are empty), clustered so that many touch and many are far
// apart; some sprites in both groups. Sprites move between rounds, so the kept order is tested
// nearly sorted, reversed and scrambled.
TEST(Group, FindsExactlyTheBruteForcePairs) {
    std::mt19937 rng(1222);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    SheetSprite discs(DiscSheet(), 16, 16);
    SheetSprite other(DiscSheet(), 16, 16);
    ASSERT_EQ(other.BuildMask(), SDL_TRUE);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        const int n = trial == 0 ? 0 : uniform(1, 300);
        std::vector<std::unique_ptr<Vexlet>> sprites;
        Tracked a, b;
        const int spread = uniform(20, 2000);
        for (int i = 0; i < n; ++i) {
            const int kind = uniform(0, 9);
            auto v = kind == 0  ? std::make_unique<Vexlet>()
                     : kind < 5 ? std::make_unique<Vexlet>(&discs)
                                : std::make_unique<Vexlet>(&other);
            if (kind == 0) {
                v->m_BlockWidth = uniform(0, 40);
                v->m_BlockHeight = uniform(0, 40);
            }
            v->SetPos(uniform(-spread, spread) + uniform(0, 9) / 10.0f,
                      uniform(-spread / 4, spread / 4) + uniform(0, 9) / 10.0f);
            const int where = uniform(0, 9);
            if (where < 7) a.Add(v.get());
            if (where >= 5) b.Add(v.get());
            sprites.push_back(std::move(v));
        }
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(::testing::Message() << "round " << round);
            for (auto& v : sprites) {
                if (round == 2) v->m_PosX = -v->m_PosX;  // the kept order reversed
                if (round == 3) v->m_PosX += uniform(-5, 5);
            }
            for (SDL_bool pixel : {SDL_FALSE, SDL_TRUE}) ExpectTheBruteForcePairs(a, b, pixel);
        }
    }
}

// The layouts that defeat a sweep along one axis, or a structure sized from the sprites: a column
// (every frame met at once), a row, frames of very different heights, one frame as large as the
// field, long walls and a floor, sprites parked far away (beyond 2^31 too) in a row or beside a
// column, two shafts far apart, all at one place, clusters, and positions at the ends of float:
// infinities, NaN, FLT_MAX. Both forms, both modes, against the double loop, and again after the
// sprites moved a little.
TEST(Group, FindsTheBruteForcePairsInEveryLayout) {
    SheetSprite discs(DiscSheet(), 16, 16);
    ASSERT_EQ(discs.BuildMask(), SDL_TRUE);
    enum {
        kColumn,
        kRow,
        kHeights,
        kHuge,
        kWalls,
        kFar,
        kBeyond,
        kStacked,
        kClusters,
        kParked,
        kColumnParked,
        kShafts,
        kColumns,
        kNegative,
        kEnds,
        kDense,
        kLayouts
    };
    const char* const names[] = {"column",
                                 "row",
                                 "heights",
                                 "huge one",
                                 "walls",
                                 "far away",
                                 "beyond 2^31",
                                 "stacked",
                                 "clusters",
                                 "parked row",
                                 "column and parked",
                                 "two shafts",
                                 "three columns",
                                 "negative sizes",
                                 "the ends of float",
                                 "a dense row"};
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float ends[] = {inf, -inf, nan, FLT_MAX, -FLT_MAX, 1e30f, -1e30f, 0.0f, 5.0f};
    for (int layout = 0; layout < kLayouts; ++layout) {
        SCOPED_TRACE(names[layout]);
        std::mt19937 rng(77 + layout);
        auto uniform = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(rng);
        };
        std::vector<std::unique_ptr<Vexlet>> sprites;
        Tracked a, b;
        auto sheetless = [&](float x, float y, int w, int h) {
            sprites.push_back(std::make_unique<Vexlet>());
            sprites.back()->m_BlockWidth = w;
            sprites.back()->m_BlockHeight = h;
            sprites.back()->SetPos(x, y);
        };
        auto disc = [&](float x, float y) {
            sprites.push_back(std::make_unique<Vexlet>(&discs));
            sprites.back()->SetPos(x, y);
        };
        float dense = 0;
        for (int i = 0; i < 240; ++i) {
            const float jitter = uniform(0, 9) / 10.0f;
            switch (layout) {
            case kColumn: disc(uniform(0, 3), 12.0f * i + jitter); break;
            case kRow: disc(12.0f * i + jitter, uniform(0, 3)); break;
            case kHeights:  // heights from 1 to 2^14
                sheetless(uniform(0, 600), uniform(0, 600), uniform(1, 40), 1 << uniform(0, 14));
                break;
            case kStacked: disc(50.0f + (i % 3), 50.0f); break;
            case kClusters: disc(40.0f * (i / 30) + uniform(0, 3), 40.0f * (i / 30 % 3)); break;
            case kParked: disc(14.0f * i + jitter, 1e9f); break;
            case kColumnParked:
                if (i % 2)
                    disc(14.0f * i, 1e9f);
                else
                    disc(uniform(0, 3), 12.0f * i + jitter);
                break;
            case kColumns:  // each met all at once, with room between them for the sweep
                disc(400.0f * (i / 80) + uniform(0, 3), 12.0f * (i % 80) + jitter);
                break;
            case kNegative:  // frames of negative size touch what SpriteHit's formula says
                sheetless(uniform(0, 200), uniform(0, 200), uniform(-30, 30), uniform(-30, 30));
                break;
            case kShafts: disc(uniform(0, 3), 12.0f * (i % 120) + (i < 120 ? 0.0f : 2e7f)); break;
            case kEnds:  // some at the ends, the others near them or at the origin
                if (i % 4 == 0)
                    sheetless(ends[uniform(0, 8)], ends[uniform(0, 8)], uniform(0, 20),
                              uniform(0, 1) ? 10 : 1000);
                else
                    disc(uniform(-20, 20), uniform(-20, 20));
                break;
            case kDense:  // about 64 lefts within a frame's width: some frames read the boxes
                          // that start within them, the others go into the active list
                dense += uniform(0, 1) / 2.0f;
                disc(dense, uniform(0, 40));
                break;
            default: disc(uniform(0, 800) + jitter, uniform(0, 800) + jitter); break;
            }
        }
        if (layout == kHuge) sheetless(-5, -5, 820, 820);
        if (layout == kWalls) {
            for (int w = 0; w < 24; ++w) sheetless(uniform(0, 800), 0, 4, 800);  // walls
            sheetless(0, 400, 800, 4);                                           // and a floor
        }
        if (layout == kColumn) sheetless(900, 0, 1, 4000);  // one tall frame far to the side
        const float far[][2] = {{10, 1e9f}, {1e9f, 10}, {-1e9f, -1e9f}};
        const float beyond[][2] = {{3e9f, 5}, {3e9f + 8, 5}, {-4e9f, 9e9f}};
        for (int k = 0; k < 3; ++k) {
            if (layout == kFar) disc(far[k][0], far[k][1]);
            if (layout == kBeyond) disc(beyond[k][0], beyond[k][1]);
        }
        for (size_t i = 0; i < sprites.size(); ++i) {
            if (i % 3 != 2) a.Add(sprites[i].get());
            if (i % 3 != 0) b.Add(sprites[i].get());
        }
        for (int round = 0; round < 2; ++round) {
            if (round == 1)
                for (auto& v : sprites) v->m_PosX += static_cast<float>(uniform(-3, 3));
            for (SDL_bool pixel : {SDL_FALSE, SDL_TRUE}) {
                SCOPED_TRACE(pixel ? "pixels" : "rectangles");
                ExpectTheBruteForcePairs(a, b, pixel);
            }
        }
    }
}

// A frame much taller than the others, at a position that saturates to the far left, meets the
// frame beside it there: no edge is ever computed past the range of the coordinates.
TEST(Group, TallFramesAtTheFarLeftFindTheirPairs) {
    for (const float x : {-std::numeric_limits<float>::infinity(), -1e30f, -FLT_MAX}) {
        SCOPED_TRACE(::testing::Message() << "x = " << x);
        Vexlet tall, small, elsewhere;
        tall.m_BlockWidth = 10;
        tall.m_BlockHeight = 1000;
        small.m_BlockWidth = small.m_BlockHeight = 10;
        elsewhere.m_BlockWidth = elsewhere.m_BlockHeight = 10;
        tall.SetPos(x, 0);
        small.SetPos(x, 0);
        elsewhere.SetPos(0, 0);
        Tracked g, h;
        for (Vexlet* s : {&tall, &small, &elsewhere}) g.Add(s);
        h.Add(&small);
        Pairs p;
        ASSERT_EQ(g.group.Hits(p), 1);
        EXPECT_EQ(p[0], std::make_pair(&tall, &small));
        ExpectTheBruteForcePairs(g, h, SDL_FALSE);
    }
}

// Removing while walking through At(), from the end down or from the start up, keeps the order
// of Add among the sprites that stay, and a sprite in many groups leaves each of them.
TEST(Group, RemovingThroughAtAndManyGroups) {
    std::vector<std::unique_ptr<Vexlet>> sprites;
    for (int i = 0; i < 1000; ++i) sprites.push_back(std::make_unique<Vexlet>());
    for (bool down : {true, false}) {
        SCOPED_TRACE(down ? "from the end down" : "from the start up");
        VexletGroup g;
        for (auto& s : sprites) g.Add(s.get());
        if (down) {
            for (int i = g.Size() - 1; i >= 0; --i)
                if (i % 2) g.Remove(g.At(i));
        } else {
            int original = 0;
            for (int i = 0; i < g.Size(); ++original)
                if (original % 2)
                    g.Remove(g.At(i));
                else
                    ++i;
        }
        ASSERT_EQ(g.Size(), 500);
        for (int i = 0; i < g.Size(); ++i) ASSERT_EQ(g.At(i), sprites[2 * i].get()) << i;
        EXPECT_EQ(g.At(500), nullptr);
        g.Add(sprites[1].get());  // added again: at the end
        EXPECT_EQ(g.At(500), sprites[1].get());
    }
    std::vector<VexletGroup> groups(300);
    {
        Vexlet s;
        for (VexletGroup& g : groups) {
            g.Add(&s);
            g.Add(&s);  // already there: nothing
        }
        for (size_t i = 0; i < groups.size(); i += 2) groups[i].Remove(&s);
        for (size_t i = 0; i < groups.size(); ++i) ASSERT_EQ(groups[i].Size(), int(i % 2)) << i;
    }
    for (VexletGroup& g : groups) EXPECT_EQ(g.Size(), 0) << "the sprite left as it went";
}

// Random adds, removals (some through At) and lookups by index, against a plain list of the same
// sprites: the order of Add, however the gaps and the lookups fall, on a group large enough for
// many chunks of links.
TEST(Group, KeepsTheOrderOfAddUnderRandomChanges) {
    std::mt19937 rng(31);
    const int n = testing_scale::FewerCases() ? 3000 : 20000;
    std::vector<std::unique_ptr<Vexlet>> sprites;
    for (int i = 0; i < n; ++i) sprites.push_back(std::make_unique<Vexlet>());
    VexletGroup g;
    std::vector<Vexlet*> model;
    for (auto& s : sprites) g.Add(s.get()), model.push_back(s.get());
    for (int op = 0; op < 3 * n / 2; ++op) {
        const int kind = static_cast<int>(rng() % 10);
        if (kind < 4 && !model.empty()) {  // remove the sprite at a random index, found by At
            const size_t i = rng() % model.size();
            ASSERT_EQ(g.At(static_cast<int>(i)), model[i]) << "op " << op;
            g.Remove(model[i]);
            model.erase(model.begin() + static_cast<long>(i));
        } else if (kind < 6) {  // add a sprite that may already be there
            Vexlet* s = sprites[rng() % sprites.size()].get();
            g.Add(s);
            if (std::find(model.begin(), model.end(), s) == model.end()) model.push_back(s);
        } else if (!model.empty()) {  // look near the last lookup, or anywhere
            const size_t i = rng() % model.size();
            ASSERT_EQ(g.At(static_cast<int>(i)), model[i]) << "op " << op;
            if (i + 1 < model.size()) {
                ASSERT_EQ(g.At(static_cast<int>(i + 1)), model[i + 1]);
            }
        }
        ASSERT_EQ(g.Size(), static_cast<int>(model.size()));
    }
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(g.At(static_cast<int>(i)), model[i]);
    EXPECT_EQ(g.At(g.Size()), nullptr);
}

// The pixel sweep leaves out sprites that have no sheet or no frame size; which those are changes
// as sprites leave, join, lose or gain a sheet, between calls that keep their orders. Both forms,
// against the double loop.
TEST(Group, PixelPairsAsSpritesLeaveJoinAndChangeSheets) {
    std::mt19937 rng(4242);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    SheetSprite discs(DiscSheet(), 16, 16);
    ASSERT_EQ(discs.BuildMask(), SDL_TRUE);
    std::vector<std::unique_ptr<Vexlet>> sprites;
    for (int i = 0; i < 400; ++i) {
        sprites.push_back(std::make_unique<Vexlet>(&discs));
        sprites.back()->SetPos(uniform(0, 300), uniform(0, 300));
    }
    Tracked a, b;
    for (size_t i = 0; i < sprites.size(); ++i) (i % 3 ? a : b).Add(sprites[i].get());
    const auto leave = [](Tracked& t, Vexlet* s) {
        t.group.Remove(s);
        t.added.erase(std::remove(t.added.begin(), t.added.end(), s), t.added.end());
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        for (int k = 0; k < 40; ++k) {
            Vexlet* s = sprites[static_cast<size_t>(uniform(0, 399))].get();
            switch (uniform(0, 4)) {
            case 0: leave(a, s); break;
            case 1:
                if (std::find(a.added.begin(), a.added.end(), s) == a.added.end()) a.Add(s);
                break;
            case 2: s->m_Surface = s->m_Surface ? nullptr : discs.m_Surface; break;
            case 3: s->m_BlockWidth = s->m_BlockWidth ? 0 : 16; break;
            default: s->SetPos(s->m_PosX + uniform(-8, 8), s->m_PosY + uniform(-8, 8)); break;
            }
        }
        ExpectTheBruteForcePairs(a, b, SDL_TRUE);
        ExpectTheBruteForcePairs(a, b, SDL_FALSE);
    }
}

// The ways a sprite stops having a frame cell, which the pixel sweep leaves it out for.
enum class Hidden { kNoFrame, kNoSheet, kNoWidth };

void Hide(Vexlet& s, Hidden how) {
    switch (how) {
    case Hidden::kNoFrame: s.m_Frame = -1; break;
    case Hidden::kNoSheet: s.m_Surface = nullptr; break;
    case Hidden::kNoWidth: s.m_BlockWidth = 0; break;
    }
}

// Shown again, as it was before Hide.
void Show(Vexlet& s, const Vexlet& like) {
    s.m_Frame = 0;
    s.m_Surface = like.m_Surface;
    s.m_BlockWidth = like.m_BlockWidth;
}

const char* const kHiddenNames[] = {"m_Frame = -1", "no sheet", "zero width"};
constexpr Hidden kEveryHiding[] = {Hidden::kNoFrame, Hidden::kNoSheet, Hidden::kNoWidth};

// Discs on one masked sheet, owned by the test, each in the tracked group.
struct Discs {
    SheetSprite sheet{DiscSheet(), 16, 16};
    std::vector<std::unique_ptr<Vexlet>> sprites;
    Tracked g, none;
    explicit Discs(int n) {
        EXPECT_EQ(sheet.BuildMask(), SDL_TRUE);
        for (int i = 0; i < n; ++i) {
            sprites.push_back(std::make_unique<Vexlet>(&sheet));
            g.Add(sprites.back().get());
        }
    }
    void Destroy(size_t i) {
        Vexlet* s = sprites[i].get();
        g.added.erase(std::remove(g.added.begin(), g.added.end(), s), g.added.end());
        sprites[i].reset();  // leaves the group as it goes
    }
};

// Sprites that lose their frame cell shrink the pixel sweep's list; the orders that call did not
// use keep the boxes of the longer list, and a sprite that leaves next renumbers them all. The
// pairs stay the double loop's, whichever way the sprites hid.
TEST(Group, PixelPairsAfterSpritesHideAndOneLeaves) {
    for (Hidden how : kEveryHiding) {
        for (bool shownAgain : {true, false}) {
            SCOPED_TRACE(::testing::Message() << kHiddenNames[static_cast<int>(how)]
                                              << (shownAgain ? ", shown again" : ", still hidden"));
            Discs d(70);
            for (size_t i = 0; i < 70; ++i) d.sprites[i]->SetPos(20.0f * i, 0);  // a row
            Pairs p;
            d.g.group.Hits(p, SDL_TRUE);
            for (size_t i = 10; i < 70; ++i) Hide(*d.sprites[i], how);
            d.g.group.Hits(p, SDL_TRUE);
            if (shownAgain)
                for (size_t i = 10; i < 70; ++i) Show(*d.sprites[i], d.sheet);
            d.Destroy(3);
            for (auto& s : d.sprites)
                if (s) s->SetPos(5, 5);  // all piled up
            for (int call = 0; call < 3; ++call) {
                SCOPED_TRACE(::testing::Message() << "call " << call);
                ExpectTheBruteForcePairs(d.g, d.none, SDL_TRUE);
            }
            ExpectTheBruteForcePairs(d.g, d.none, SDL_FALSE);
        }
    }
}

// A pile too crowded for the strips turns them off for some calls. Meanwhile a third of the
// sprites leave, half the rest hide, one more leaves and some show again, and the pile spreads out
// until the strips serve again, in pairs that touch: every call the double loop's.
TEST(Group, ACrowdedPileThatSpreadsOutKeepsItsPixelPairs) {
    for (Hidden how : kEveryHiding) {
        SCOPED_TRACE(kHiddenNames[static_cast<int>(how)]);
        Discs d(120);
        for (int call = 0; call < 48; ++call) {
            SCOPED_TRACE(::testing::Message() << "call " << call);
            if (call == 2)
                for (size_t i = 0; i < 40; ++i) d.Destroy(i);
            if (call == 6)
                for (size_t i = 60; i < 120; ++i) Hide(*d.sprites[i], how);
            if (call == 12) d.Destroy(45);
            if (call == 20)
                for (size_t i = 60; i < 120; i += 2) Show(*d.sprites[i], d.sheet);
            const float spread = call < 4 ? 0.0f : 2.0f * static_cast<float>(call - 4);
            for (size_t i = 0; i < d.sprites.size(); ++i)
                if (d.sprites[i]) d.sprites[i]->SetPos(spread * (i / 2), 4.0f * (i % 2));
            ExpectTheBruteForcePairs(d.g, d.none, SDL_TRUE);
        }
    }
}

TEST(Group, PairsComeEarlierFirstAndSurviveMoves) {
    SheetSprite sheet(DiscSheet(), 16, 16);
    Vexlet x(&sheet), y(&sheet), z(&sheet);
    VexletGroup g;
    g.Add(&z);
    g.Add(&x);
    g.Add(&y);
    x.SetPos(0, 0);
    y.SetPos(10, 0);
    z.SetPos(20, 0);  // z touches y only
    Pairs p;
    ASSERT_EQ(g.Hits(p), 2);
    EXPECT_EQ(AsSet(p), (PairSet{{&x, &y}, {&z, &y}}));
    z.SetPos(-10, 0);  // now z touches x only, and the order by x changes
    ASSERT_EQ(g.Hits(p), 2);
    EXPECT_EQ(AsSet(p), (PairSet{{&z, &x}, {&x, &y}}));
}

// Once a group's size is steady and the caller's vector has room, a frame's calls allocate
// nothing, in either form or mode, while the sprites move a little between them.
TEST(Group, SteadyCallsAllocateNothing) {
    std::mt19937 rng(77);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    SheetSprite sheet(DiscSheet(), 16, 16);
    ASSERT_EQ(sheet.BuildMask(), SDL_TRUE);
    std::vector<std::unique_ptr<Vexlet>> sprites;
    VexletGroup bullets, enemies;
    for (int i = 0; i < 600; ++i) {
        sprites.push_back(std::make_unique<Vexlet>(&sheet));
        sprites.back()->SetPos(uniform(0, 600), uniform(0, 600));
        (i % 6 ? bullets : enemies).Add(sprites.back().get());
    }
    Pairs found;
    found.reserve(100000);
    long allocated = 0;
    for (int frame = 0; frame < 8; ++frame) {
        for (auto& v : sprites) v->SetPos(v->m_PosX + uniform(-2, 2), v->m_PosY + uniform(-2, 2));
        const long before = spy::state().news;
        int hits = 0;
        for (SDL_bool pixel : {SDL_FALSE, SDL_TRUE}) {
            hits += bullets.Hits(found, pixel);
            hits += bullets.Hits(enemies, found, pixel);
        }
        EXPECT_GT(hits, 0);                                       // the sweep had pairs to report
        if (frame >= 2) allocated += spy::state().news - before;  // after two frames of warm-up
    }
    EXPECT_EQ(allocated, 0);
}

// Sprites more than 2^31 pixels apart: the same pairs as SpriteHit, in both forms.
TEST(Group, SpritesFarApartKeepTheirDistance) {
    Vexlet s[6];
    const float xs[] = {3e9f, 3e9f + 256.0f, 3e9f + 256.0f, -3e9f, -3e9f, 1e30f};
    Tracked g, h;
    for (int i = 0; i < 6; ++i) {
        s[i].m_BlockWidth = s[i].m_BlockHeight = 300;
        s[i].SetPos(xs[i], 0);
        (i % 2 ? h : g).Add(&s[i]);
    }
    g.Add(&s[1]);
    Pairs p;
    g.group.Hits(p);
    EXPECT_EQ(p.size(), 3u);  // s0, s1 and s2 within 256 pixels; s4 a world away
    ExpectTheBruteForcePairs(g, h, SDL_FALSE);
}

TEST(Group, AddRemoveAtAndSize) {
    Vexlet s[4];
    VexletGroup g;
    g.Add(nullptr);
    for (Vexlet& v : s) g.Add(&v);
    g.Add(&s[1]);  // already there
    EXPECT_EQ(g.Size(), 4);
    g.Remove(&s[1]);
    Vexlet stranger;
    g.Remove(&stranger);
    g.Remove(nullptr);
    ASSERT_EQ(g.Size(), 3);
    EXPECT_EQ(g.At(0), &s[0]);
    EXPECT_EQ(g.At(1), &s[2]);
    EXPECT_EQ(g.At(2), &s[3]);
    EXPECT_EQ(g.At(3), nullptr);
    EXPECT_EQ(g.At(-1), nullptr);
    g.Add(&s[1]);  // back, at the end
    EXPECT_EQ(g.At(3), &s[1]);
    g.Clear();
    EXPECT_EQ(g.Size(), 0);
    EXPECT_EQ(g.At(0), nullptr);
}

// Sprites without a sheet: rectangles as SpriteHit reads them, and no pixel can meet.
TEST(Group, SpritesWithoutASheetAsTheTestsTreatThem) {
    Vexlet a, b;
    a.m_BlockWidth = a.m_BlockHeight = b.m_BlockWidth = b.m_BlockHeight = 8;
    b.SetPos(8, 8);  // corners touch
    VexletGroup g;
    g.Add(&a);
    g.Add(&b);
    Pairs p;
    EXPECT_EQ(g.Hits(p), 1);
    EXPECT_EQ(g.Hits(p, SDL_TRUE), 0);
    EXPECT_EQ(g.Hits(g, p), 2);  // a group against itself: both orders, no sprite with itself
}

TEST(Group, DrawsInTheOrderOfAdd) {
    SDL_Surface* red = MakeSurface(4, 4, 32);
    SDL_Surface* blue = MakeSurface(4, 4, 32);
    Fill(red, 0xff0000);
    Fill(blue, 0x0000ff);
    SheetSprite r(red, 4, 4), b(blue, 4, 4);
    b.SetPos(2, 0);
    SDL_Surface* target = MakeSurface(8, 4, 32);
    VexletGroup g;
    g.Add(&b);
    g.Add(&r);
    g.Draw(target, 0, 0);
    EXPECT_EQ(GetPixel(target, 3, 0), 0xff0000u) << "red, added later, lies on top";
    EXPECT_EQ(GetPixel(target, 5, 0), 0x0000ffu);
    g.Remove(&r);
    g.Add(&r);
    g.Remove(&b);
    g.Add(&b);
    g.Draw(target, 0, 0);
    EXPECT_EQ(GetPixel(target, 3, 0), 0x0000ffu);
    SDL_FreeSurface(target);
}

// Two sprites in two groups, and the four of them destroyed in every order: a sprite that goes
// leaves both groups and is never reported or drawn again; a group that goes first leaves its
// sprites whole. ASan and valgrind see any read of freed memory.
TEST(Group, EveryOrderOfDestructionIsSafe) {
    SheetSprite sheet(DiscSheet(), 16, 16);
    int order[] = {0, 1, 2, 3};  // 0, 1: sprites; 2, 3: groups
    do {
        SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2] << order[3]);
        auto* s0 = new Vexlet(&sheet);
        auto* s1 = new Vexlet(&sheet);
        auto* g0 = new VexletGroup;
        auto* g1 = new VexletGroup;
        for (VexletGroup* g : {g0, g1}) {
            g->Add(s0);
            g->Add(s1);
        }
        Vexlet* sprites[2] = {s0, s1};
        VexletGroup* groups[2] = {g0, g1};
        SDL_Surface* target = MakeSurface(32, 32, 32);
        for (int k : order) {
            if (k < 2) {
                delete sprites[k];
                sprites[k] = nullptr;
            } else {
                delete groups[k - 2];
                groups[k - 2] = nullptr;
            }
            for (VexletGroup* g : groups) {
                if (!g) continue;
                Pairs p;
                const int alive = (sprites[0] != nullptr) + (sprites[1] != nullptr);
                EXPECT_EQ(g->Size(), alive);
                EXPECT_EQ(g->Hits(p), alive == 2 ? 1 : 0);
                EXPECT_EQ(g->Hits(p, SDL_TRUE), alive == 2 ? 1 : 0);
                for (int i = 0; i < g->Size(); ++i)
                    EXPECT_TRUE(g->At(i) == sprites[0] || g->At(i) == sprites[1]);
                g->Draw(target, 0, 0);
            }
            for (Vexlet* s : sprites)
                if (s) s->Draw(target, 0, 0);
        }
        SDL_FreeSurface(target);
    } while (std::next_permutation(order, order + 4));
}

// A jump of At() over gaps needs the tree of live slots; without memory for it the group closes
// up its slots instead, and answers alike.
TEST(Group, AtJumpsWithoutMemoryForItsTree) {
    Vexlet s[40];
    VexletGroup g;
    std::vector<Vexlet*> kept;
    for (int k = 0; k < 40; ++k) {
        g.Add(&s[k]);
        if (k % 3) kept.push_back(&s[k]);
    }
    for (int k = 0; k < 40; k += 3) g.Remove(&s[k]);
    spy::state().failNewAt = 1;
    Vexlet* at = g.At(20);
    EXPECT_EQ(spy::state().failNewAt, 0) << "the tree's allocation did not fail";
    spy::Reset();
    EXPECT_EQ(at, kept[20]);
    ASSERT_EQ(g.Size(), static_cast<int>(kept.size()));
    for (int i = 0; i < g.Size(); ++i) EXPECT_EQ(g.At(i), kept[static_cast<size_t>(i)]);
}

TEST(Group, AFailedAddAddsNothing) {
    Vexlet s;
    VexletGroup g;
    spy::state().failNothrowNewAt = 1;
    g.Add(&s);
    EXPECT_EQ(spy::state().failNothrowNewAt, 0) << "no allocation failed";
    spy::Reset();
    EXPECT_EQ(g.Size(), 0);
    g.Add(&s);
    EXPECT_EQ(g.Size(), 1);
}

// The tests' operator new fails on demand in every form, aligned or not, so that no allocation of
// the group escapes the failure tests; and counts each.
TEST(Group, TheTestsCanFailEveryFormOfNew) {
    struct alignas(64) Wide {
        char bytes[64];
    };
    // Each pointer goes through a volatile, so that the compiler cannot leave the allocation out.
    const auto keep = [](auto* p) {
        decltype(p) volatile kept = p;
        return kept;
    };
    const std::function<void()> throwing[] = {
        [&] { delete keep(new int); }, [&] { delete[] keep(new int[3]); },
        [&] { delete keep(new Wide); }, [&] { delete[] keep(new Wide[3]); }};
    for (const auto& allocate : throwing) {
        spy::Reset();
        allocate();
        EXPECT_EQ(spy::state().news, 1);
        spy::state().failNewAt = 1;
        EXPECT_THROW(allocate(), std::bad_alloc);
        EXPECT_EQ(spy::state().failNewAt, 0);
    }
    const std::function<bool()> nothrow[] = {
        [&] { return std::unique_ptr<int>(keep(new (std::nothrow) int)) != nullptr; },
        [&] { return std::unique_ptr<int[]>(keep(new (std::nothrow) int[3])) != nullptr; },
        [&] { return std::unique_ptr<Wide>(keep(new (std::nothrow) Wide)) != nullptr; },
        [&] { return std::unique_ptr<Wide[]>(keep(new (std::nothrow) Wide[3])) != nullptr; }};
    for (const auto& allocate : nothrow) {
        spy::Reset();
        EXPECT_TRUE(allocate());
        EXPECT_EQ(spy::state().news, 1);
        spy::state().failNothrowNewAt = 1;
        EXPECT_FALSE(allocate());
        EXPECT_EQ(spy::state().failNothrowNewAt, 0);
    }
    spy::Reset();
}

// The four forms of Hits, as the allocation tests fail them.
struct Form {
    bool across;
    SDL_bool pixel;
    const char* name;
};
constexpr Form kForms[] = {{false, SDL_FALSE, "in the group, by rectangles"},
                           {false, SDL_TRUE, "in the group, by pixels"},
                           {true, SDL_FALSE, "across, by rectangles"},
                           {true, SDL_TRUE, "across, by pixels"}};

// Each allocation of a call that grows the group's lists failed in turn, in each form: the call
// reports only true pairs, and the calls after it, as sprites hide, leave and move, find the double
// loop's pairs again (a failure that left the lists out of step showed as a write past their end
// when the next call closed them up, which the sanitizers report).
TEST(Group, EveryFailedAllocationOfAHitsCallLeavesItsListsWhole) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        // Returns the allocations of the call that fails (none fails at 0).
        const auto run = [&form](int failAt) {
            Discs d(80);
            for (size_t i = 0; i < 80; ++i) {
                d.sprites[i]->SetPos(6.0f * (i % 20), 30.0f * (i / 20) + (i % 3));
                if (i % 3 == 0) d.none.Add(d.sprites[i].get());
            }
            for (size_t i = 40; i < 80; ++i) Hide(*d.sprites[i], Hidden::kNoFrame);
            Pairs p;
            for (SDL_bool pixel : {SDL_FALSE, SDL_TRUE}) {
                d.g.group.Hits(p, pixel);
                d.g.group.Hits(d.none.group, p, pixel);
            }
            for (size_t i = 40; i < 80; ++i) Show(*d.sprites[i], d.sheet);  // the lists grow
            const PairSet truth = form.across ? BruteForce(d.g.added, d.none.added, form.pixel)
                                              : BruteForce(d.g.added, form.pixel);
            const long before = spy::state().news;
            spy::state().failNewAt = failAt;
            const int found = form.across ? d.g.group.Hits(d.none.group, p, form.pixel)
                                          : d.g.group.Hits(p, form.pixel);
            const long news = spy::state().news - before;
            EXPECT_EQ(spy::state().failNewAt, 0) << "the allocation meant to fail did not";
            spy::Reset();
            EXPECT_EQ(found, static_cast<int>(p.size()));
            for (const auto& pair : p) EXPECT_EQ(truth.count(pair), 1u) << "not a pair";
            if (failAt == 0) {
                EXPECT_EQ(AsSet(p), truth);
            }
            d.Destroy(5);  // the lists close up
            for (size_t i = 20; i < 80; i += 4) Hide(*d.sprites[i], Hidden::kNoSheet);
            for (int call = 0; call < 3; ++call) {
                for (auto& s : d.sprites)
                    if (s) s->SetPos(s->m_PosX + 2.0f, s->m_PosY);
                for (SDL_bool pixel : {SDL_FALSE, SDL_TRUE})
                    ExpectTheBruteForcePairs(d.g, d.none, pixel);
            }
            return news;
        };
        const long news = run(0);
        EXPECT_GT(news, 0) << "the call allocated nothing to fail";
        for (int failAt = 1; failAt <= news; ++failAt) {
            SCOPED_TRACE(::testing::Message() << "allocation " << failAt << " of " << news);
            run(failAt);
        }
    }
}

// A 32 x 16 sheet keyed magenta of two frames: a disc, and nothing opaque at all.
SDL_Surface* DiscAndClearSheet() {
    SDL_Surface* s = MakeSurface(32, 16, 32);
    Fill(s, 0xff00ff);
    SDL_Surface* disc = DiscSheet();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) PutPixel(s, x, y, GetPixel(disc, x, y));
    SDL_FreeSurface(disc);
    s->format->colorkey = 0xff00ff;
    return s;
}

// A frame that its sheet's mask shows without an opaque pixel costs no pixel test: the group
// leaves it out as it does a sprite without a frame cell. Seen through the locks: a pixel test
// against a sheet without a mask scans both sheets' pixels, locked. The pairs stay the double
// loop's as the clear frames change, the mask goes, and the frame size differs from the mask's.
TEST(Group, FramesTheMaskShowsClearCostNoPixelTest) {
    SheetSprite masked(DiscAndClearSheet(), 16, 16), plain(DiscSheet(), 16, 16);
    ASSERT_EQ(masked.BuildMask(), SDL_TRUE);
    std::vector<std::unique_ptr<Vexlet>> sprites;
    Tracked g, h;
    std::vector<Vexlet*> opaque;  // the sprites whose frames may meet others
    for (int i = 0; i < 60; ++i) {
        const bool fromMasked = i % 10 != 0;
        sprites.push_back(std::make_unique<Vexlet>(fromMasked ? &masked : &plain));
        Vexlet* s = sprites.back().get();
        s->m_Frame = fromMasked && i % 5 != 1 ? 1 : 0;  // most masked frames clear
        s->SetPos(static_cast<float>(i % 7), static_cast<float>(i % 3));  // one pile
        g.Add(s);
        if (i % 2) h.Add(s);
        if (s->m_Frame == 0) opaque.push_back(s);
    }
    // The locks that pixel tests of these sprites take, as the double loop makes them.
    const auto locksOf = [](const std::vector<Vexlet*>& a) {
        const int before = spy::state().locks;
        BruteForce(a, SDL_TRUE);
        return spy::state().locks - before;
    };
    spy::Reset();
    const int needed = locksOf(opaque);
    ASSERT_GT(needed, 0) << "no pixel test of these sprites scans pixels";
    EXPECT_GT(locksOf(g.added), needed) << "the clear frames cost nothing to begin with";
    Pairs p;
    const int before = spy::state().locks;
    const int found = g.group.Hits(p, SDL_TRUE);
    EXPECT_EQ(spy::state().locks - before, needed) << "a clear frame was scanned";
    EXPECT_EQ(AsSet(p), BruteForce(g.added, SDL_TRUE));
    EXPECT_EQ(found, static_cast<int>(p.size()));
    ExpectTheBruteForcePairs(g, h, SDL_TRUE);
    ExpectTheBruteForcePairs(g, h, SDL_FALSE);  // by rectangles, every frame counts
    // The clear frame drawn in and masked again; the mask dropped; a frame size of another grid.
    FillRect(masked.m_Surface, 20, 4, 6, 6, 0x00ff00);
    ASSERT_EQ(masked.BuildMask(), SDL_TRUE);
    ExpectTheBruteForcePairs(g, h, SDL_TRUE);
    EXPECT_GT(BruteForce(g.added, SDL_TRUE).size(), BruteForce(opaque, SDL_TRUE).size());
    FillRect(masked.m_Surface, 16, 0, 16, 16, 0xff00ff);
    ASSERT_EQ(masked.BuildMask(), SDL_TRUE);
    ExpectTheBruteForcePairs(g, h, SDL_TRUE);
    masked.DropMask();
    ExpectTheBruteForcePairs(g, h, SDL_TRUE);
    ASSERT_EQ(masked.BuildMask(), SDL_TRUE);
    for (auto& s : sprites) s->m_BlockWidth = 8;  // frame 1 is the disc's right half now
    ExpectTheBruteForcePairs(g, h, SDL_TRUE);
    spy::Reset();
}

}  // namespace
