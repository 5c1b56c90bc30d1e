// The broad phase on its own: the kept orders' sorts from any starting order, and the pairs of
// lists large enough for the sorts' radix path, against the double loop.
#include "group/broadphase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "group/kept_order.h"

using vexlet_broadphase::Box;
using vexlet_broadphase::BoxList;
using vexlet_broadphase::KeptOrder;
using vexlet_broadphase::Keyed;
using vexlet_broadphase::Strategy;

namespace {

// The order's keys go up, each index below n is there once, with its own key.
void ExpectSorted(const KeptOrder<Keyed>& order, const std::vector<int64_t>& keys) {
    ASSERT_EQ(order.size(), keys.size());
    std::vector<bool> seen(keys.size(), false);
    for (const Keyed* k = order.begin(); k != order.end(); ++k) {
        ASSERT_LT(k->index, keys.size());
        ASSERT_FALSE(seen[k->index]) << "index " << k->index << " twice";
        seen[k->index] = true;
        ASSERT_EQ(k->key, keys[k->index]);
        if (k != order.begin()) {
            ASSERT_LE(k[-1].key, k->key) << "at " << (k - order.begin());
        }
    }
}

void SortBy(KeptOrder<Keyed>& order, const std::vector<int64_t>& keys) {
    order.Sort(
        keys.size(), [&](Keyed& k) { k.key = keys[k.index]; },
        [&](uint32_t i) { return &keys[i]; });
}

}  // namespace

// Sizes on both sides of the radix sort's threshold, keys that differ in the low bytes only, the
// high byte only, across zero, at the ends of the range or not at all; each sorted from nothing,
// then again after the keys stayed, moved a little, reversed, or were all drawn afresh.
TEST(KeptOrder, SortsFromAnyStartingOrder) {
    std::mt19937_64 rng(5);
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Keys {
        const char* name;
        int64_t (*draw)(std::mt19937_64&);
    };
    const Keys kinds[] = {
        {"any", [](std::mt19937_64& r) { return static_cast<int64_t>(r()); }},
        {"low bytes", [](std::mt19937_64& r) { return static_cast<int64_t>(r() % 300000); }},
        {"across zero", [](std::mt19937_64& r) { return static_cast<int64_t>(r() % 2001) - 1000; }},
        {"high byte", [](std::mt19937_64& r) { return static_cast<int64_t>((r() % 256) << 56); }},
        {"ends",
         [](std::mt19937_64& r) {
             const int64_t v[] = {std::numeric_limits<int64_t>::min(), -1, 0, 1,
                                  std::numeric_limits<int64_t>::max()};
             return v[r() % 5];
         }},
        {"all equal", [](std::mt19937_64&) { return int64_t{42}; }},
    };
    for (size_t n : {1, 2, 511, 512, 513, 5000}) {
        for (const Keys& kind : kinds) {
            SCOPED_TRACE(::testing::Message() << n << " keys, " << kind.name);
            std::vector<int64_t> keys(n);
            for (int64_t& k : keys) k = kind.draw(rng);
            KeptOrder<Keyed> order;
            SortBy(order, keys);
            ExpectSorted(order, keys);
            for (int change = 0; change < 4; ++change) {
                SCOPED_TRACE(::testing::Message() << "change " << change);
                for (int64_t& k : keys) {
                    if (change == 1 && k > kMin + 8 && k < kMax - 8)
                        k += static_cast<int64_t>(rng() % 9) - 4;
                    if (change == 2) k = k == kMin ? kMax : -k;
                    if (change == 3) k = kind.draw(rng);
                }
                SortBy(order, keys);
                ExpectSorted(order, keys);
            }
        }
    }
}

namespace {

using PairSet = std::set<std::pair<uint32_t, uint32_t>>;

// The sweep's own choice, then each strategy forced: the layouts' tests run them all.
using vexlet_broadphase::kStrategies;

const char* Name(Strategy s) {
    switch (s) {
    case Strategy::kNone: return "its own choice";
    case Strategy::kStrips: return "strips";
    case Strategy::kColumns: return "columns";
    case Strategy::kSweepX: return "sweep along x";
    case Strategy::kSweepY: return "sweep along y";
    case Strategy::kNarrow: return "plain sweep along x";
    }
    return "?";
}

// A forced sweep runs as forced; forced strips run, or the sweep where they cannot serve.
void ExpectRan(const vexlet_broadphase::Sweep& sweep, Strategy forced) {
    const Strategy ran = sweep.Ran();
    EXPECT_NE(ran, Strategy::kNone);
    if (forced == Strategy::kSweepX || forced == Strategy::kSweepY) {
        EXPECT_EQ(ran, forced) << "ran " << Name(ran);
    } else if (forced != Strategy::kNone) {
        EXPECT_TRUE(ran == forced || ran == Strategy::kSweepX || ran == Strategy::kSweepY)
            << "ran " << Name(ran);
    }
}

void Collect(void* context, const vexlet_broadphase::Pair* pairs, size_t count) {
    auto* found = static_cast<std::vector<std::pair<uint32_t, uint32_t>>*>(context);
    for (size_t i = 0; i < count; ++i) found->emplace_back(pairs[i].a, pairs[i].b);
}

// The double loop's pairs: of a among themselves, and of a against b.
struct Expected {
    PairSet within, across;
};
Expected DoubleLoop(const std::vector<Box>& a, const std::vector<Box>& b) {
    Expected e;
    for (uint32_t i = 0; i < a.size(); ++i) {
        for (uint32_t j = i + 1; j < a.size(); ++j)
            if (!Apart(a[i], a[j])) e.within.emplace(i, j);
        for (uint32_t j = 0; j < b.size(); ++j)
            if (!Apart(a[i], b[j])) e.across.emplace(i, j);
    }
    return e;
}

// Both forms of a sweep of a and b, with forced as the strategy, against the double loop.
void ExpectPairs(vexlet_broadphase::Sweep& sweep, Strategy forced, BoxList& mine, BoxList& theirs,
                 const std::vector<Box>& a, const std::vector<Box>& b, const Expected& e) {
    sweep.Force(forced);
    mine.Resize(a.size());
    theirs.Resize(b.size());
    for (size_t i = 0; i < a.size(); ++i) mine[i] = a[i];
    for (size_t i = 0; i < b.size(); ++i) theirs[i] = b[i];
    std::vector<std::pair<uint32_t, uint32_t>> found;
    ASSERT_TRUE(sweep.Pairs(mine, Collect, &found));
    ExpectRan(sweep, forced);
    EXPECT_EQ(found.size(), e.within.size()) << "a pair twice, or missed";
    EXPECT_EQ(PairSet(found.begin(), found.end()), e.within);
    found.clear();
    ASSERT_TRUE(sweep.Pairs(mine, theirs, Collect, &found));
    ExpectRan(sweep, forced);
    EXPECT_EQ(found.size(), e.across.size());
    EXPECT_EQ(PairSet(found.begin(), found.end()), e.across);
}

// A sweep and its lists for each strategy, given the same calls, each against the double loop.
class EveryStrategy {
public:
    // Where a holds at least atLeast touching pairs.
    void Expect(const std::vector<Box>& a, const std::vector<Box>& b, size_t atLeast = 0) {
        const Expected e = DoubleLoop(a, b);
        ASSERT_GE(e.within.size(), atLeast);
        for (size_t i = 0; i < std::size(kStrategies); ++i) {
            SCOPED_TRACE(Name(kStrategies[i]));
            ExpectPairs(m_sweeps[i], kStrategies[i], m_mine[i], m_theirs[i], a, b, e);
        }
    }
    // What ran last with strategy i forced.
    Strategy Ran(size_t i) const { return m_sweeps[i].Ran(); }

private:
    vexlet_broadphase::Sweep m_sweeps[std::size(kStrategies)];
    BoxList m_mine[std::size(kStrategies)], m_theirs[std::size(kStrategies)];
};

// Two lists of 20 x 20 boxes at random places of a 5000 x 5000 field, to put a pile or a run in.
void Field(unsigned seed, std::vector<Box>& a, std::vector<Box>& b) {
    std::mt19937 rng(seed);
    const auto draw = [&](int range) { return static_cast<int64_t>(rng() % range); };
    a.resize(600);
    b.resize(300);
    for (std::vector<Box>* list : {&a, &b})
        for (Box& x : *list) {
            x.left = draw(5000);
            x.top = draw(5000);
            x.right = x.left + 20;
            x.bottom = x.top + 20;
        }
}

}  // namespace

// Thousands of boxes that jump to new places before each call, so that every sort starts from an
// order that no longer holds; both forms, against the double loop.
TEST(Broadphase, BoxesThatJumpEveryCall) {
    std::mt19937 rng(8);
    const auto at = [&](int range) { return static_cast<int64_t>(rng() % range) - range / 4; };
    EveryStrategy sweeps;
    for (int call = 0; call < 4; ++call) {
        SCOPED_TRACE(::testing::Message() << "call " << call);
        std::vector<Box> a(1500), b(700);
        for (std::vector<Box>* list : {&a, &b})
            for (Box& x : *list) {
                x.left = at(4000);
                x.top = at(4000);
                x.right = x.left + at(60) + 15;
                x.bottom = x.top + at(60) + 15;
            }
        sweeps.Expect(a, b, 101);
    }
}

// Fields of boxes within 32 bits, as a game's level is, which the sweep takes by strips of the
// tallest box's height, over calls in which the boxes drift across strips, a box grows taller
// than the strips (which then go across x, as columns) and back, a crowd gathers beyond what a
// strip may read and leaves again, and the field reaches out of 32 bits and back.
TEST(Broadphase, FieldsByStripsOverManyCalls) {
    struct Case {
        const char* name;
        int64_t origin;  // where the field lies: around 0, or at an end of 32 bits
        int side, size, step;
        int tallFrom, tallTo, crowdFrom, crowdTo, farAt;  // calls at which each happens, or -1
    };
    const Case cases[] = {
        {"drifting about 0", -3000, 6000, 40, 30, -1, -1, -1, -1, -1},
        {"a box grows tall", 0, 6000, 40, 30, 5, 48, -1, -1, -1},
        {"a box grows tall and back", 0, 6000, 40, 30, 5, 20, -1, -1, -1},
        {"a crowd gathers and leaves", 1000, 6000, 40, 30, -1, -1, 4, 8, -1},
        {"at the high end of 32 bits", INT32_MAX - 7000, 6000, 40, 30, -1, -1, -1, -1, 6},
        {"at the low end of 32 bits", INT32_MIN + 500, 6000, 40, 30, -1, -1, -1, -1, 6},
        {"small boxes, close", 0, 800, 6, 4, -1, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(21);
        const auto draw = [&](int range) { return static_cast<int64_t>(rng() % range); };
        std::vector<Box> a(900), b(400);
        for (std::vector<Box>* list : {&a, &b})
            for (Box& x : *list) {
                x.left = c.origin + draw(c.side);
                x.top = c.origin + draw(c.side);
                x.right = x.left + draw(c.size);
                x.bottom = x.top + draw(c.size);
            }
        EveryStrategy sweeps;
        // Past the calls the sweep rests from strips after a crowd.
        for (int call = 0; call < 48; ++call) {
            SCOPED_TRACE(::testing::Message() << "call " << call);
            std::vector<Box> sa = a, sb = b;
            if (call >= c.tallFrom && call < c.tallTo) sa[7].bottom = sa[7].top + 5000;
            if (call >= c.crowdFrom && call < c.crowdTo)
                for (size_t i = 0; i < 200; ++i)
                    sa[i] = sb[i] = {c.origin, c.origin, c.origin + 3, c.origin + 3};
            if (call == c.farAt) sa[3] = {0, 0, INT64_MAX, 10};
            sweeps.Expect(sa, sb);
            // Every box drifts a little, in x and y, and some across a strip's edge.
            for (std::vector<Box>* list : {&a, &b})
                for (Box& x : *list) {
                    const int64_t dx = draw(2 * c.step + 1) - c.step,
                                  dy = draw(2 * c.step + 1) - c.step;
                    x = {x.left + dx, x.top + dy, x.right + dx, x.bottom + dy};
                }
        }
    }
}

// A wide box in one strip over a run of narrow ones, more than a read takes, in the strip beside
// it: the run's own strip is roomy for its own boxes, but not for the wide box's read into it.
TEST(Broadphase, AWideBoxBesideARunOfNarrowOnes) {
    const struct {
        const char* name;
        int64_t runTop, wideTop;  // strips of 32: the run in strip 81, the wide box beside it
    } cases[] = {{"wide box above the run", 2600, 2580}, {"wide box below the run", 2620, 2624}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Box> a, b;
        Field(9, a, b);
        // Two pixels wide, three apart: none touches the next.
        for (size_t i = 0; i < vexlet_broadphase::kScan + 2; ++i) {
            const int64_t left = 1000 + 3 * static_cast<int64_t>(i);
            a[i] = {left, c.runTop, left + 2, c.runTop + 4};
        }
        a[100] = {990, c.wideTop, 1400, c.wideTop + 20};
        EveryStrategy sweeps;
        for (int call = 0; call < 3; ++call) sweeps.Expect(a, b, vexlet_broadphase::kScan + 2);
    }
}

// Piles of one box less than a read takes, as many, and two more (where a read cut short would
// miss a pair), among a field: the strips read the first, and give the others, with the strips
// beside them, to the sweep; every pair is found once.
TEST(Broadphase, PilesAtTheEdgeOfWhatAStripReads) {
    for (const size_t pile :
         {vexlet_broadphase::kScan - 1, vexlet_broadphase::kScan, vexlet_broadphase::kScan + 2}) {
        SCOPED_TRACE(::testing::Message() << "a pile of " << pile);
        std::vector<Box> a, b;
        Field(5, a, b);
        for (size_t i = 0; i < pile; ++i) a[i] = {2500, 2500, 2520, 2520};
        EveryStrategy sweeps;
        for (int call = 0; call < 3; ++call) sweeps.Expect(a, b);
    }
}

// Clusters of boxes at one place, of both lists, among a field: the strips read each cluster as
// one box and keep its pairs among themselves at once. Clusters across two strips, beside boxes
// that start at their left edge, of boxes of no width, or of negative size (whose boxes touch
// none of their own cluster): every pair once, in both forms.
TEST(Broadphase, ClustersOfBoxesAtOnePlace) {
    const struct {
        const char* name;
        int64_t top, width, height;  // strips of 32
    } cases[] = {
        {"within a strip", 2504, 20, 20},    {"across two strips", 2520, 20, 20},
        {"of no width", 2504, 0, 20},        {"a point each", 2504, 0, 0},
        {"of negative width", 2504, -8, 20}, {"of negative height", 2504, 20, -8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Box> a, b;
        Field(3, a, b);
        // Ten clusters of 30 a side by side along x, each with 10 of b among them, and a box of a
        // and of b starting at each cluster's left edge but lower, in the strip below.
        for (size_t cl = 0; cl < 10; ++cl) {
            const int64_t left = 500 + 400 * static_cast<int64_t>(cl);
            const Box x{left, c.top, left + c.width, c.top + c.height};
            for (size_t i = 0; i < 30; ++i) a[100 + 40 * cl + i] = x;
            for (size_t i = 0; i < 10; ++i) b[100 + 20 * cl + i] = x;
            a[100 + 40 * cl + 30] = {left, c.top + 16, left + 10, c.top + 40};
            b[100 + 20 * cl + 10] = {left, c.top + 16, left + 10, c.top + 40};
        }
        EveryStrategy sweeps;
        // A cluster's pairs among itself, where its boxes touch; the field's otherwise.
        const size_t atLeast = c.width < 0 || c.height < 0 ? 1 : 10 * 30 * 29 / 2;
        for (int call = 0; call < 3; ++call) {
            // Then boxes of lower indices join the first cluster, after its boxes in the order
            // kept from the last call.
            if (call == 1) a[3] = b[3] = a[100];
            sweeps.Expect(a, b, atLeast);
        }
    }
}

// One pile, more than a strip may read, in a field many times its size: the pile's strip and
// those beside it go to the sweep, and the rest of the field stays in strips, in both forms.
TEST(Broadphase, APileLeavesTheStripsToTheRestOfTheField) {
    std::mt19937 rng(12);
    const auto draw = [&](int range) { return static_cast<int64_t>(rng() % range); };
    std::vector<Box> a(4000), b(300);
    for (std::vector<Box>* list : {&a, &b})
        for (Box& x : *list) {
            x.left = draw(16000);
            x.top = draw(16000);
            x = {x.left, x.top, x.left + 20, x.top + 20};
        }
    for (size_t i = 0; i < 2 * vexlet_broadphase::kScan; ++i) a[i] = {8000, 8000, 8020, 8020};
    EveryStrategy sweeps;
    for (int call = 0; call < 3; ++call) {
        sweeps.Expect(a, b, vexlet_broadphase::kScan * (2 * vexlet_broadphase::kScan - 1));
        // The strips' size comes from the last call's sorts: the first call of new boxes sweeps.
        if (call > 0) {
            EXPECT_EQ(Name(sweeps.Ran(0)), std::string(Name(Strategy::kStrips))) << "call " << call;
        }
    }
}

// The chooser's pick in each kind of layout, for a call across two lists, and each strategy
// forced where it can serve: strips for a field, columns for walls far taller than wide, the sweep
// for a box out of 32 bits (where forced strips give way to it), and either sweep on demand; the
// plain sweep serves one list alone, and gives way to the sweep across two. The strips' size comes
// from the last call's sorts, so the first call of new boxes sweeps.
TEST(Broadphase, TheChooserAndTheForcedStrategies) {
    std::vector<Box> field, b;
    Field(3, field, b);
    std::vector<Box> walls = field;
    for (Box& x : walls) x.bottom = x.top + 3000;
    std::vector<Box> far = field;
    far[0] = {0, 0, INT64_MAX, 10};
    const struct {
        const char* name;
        const std::vector<Box>* boxes;
        Strategy ran[std::size(kStrategies)];  // for each of kStrategies forced
    } cases[] = {
        {"a field",
         &field,
         {Strategy::kStrips, Strategy::kStrips, Strategy::kColumns, Strategy::kSweepX,
          Strategy::kSweepY, Strategy::kSweepX}},
        {"walls",
         &walls,
         {Strategy::kColumns, Strategy::kStrips, Strategy::kColumns, Strategy::kSweepX,
          Strategy::kSweepY, Strategy::kSweepX}},
        {"a box out of 32 bits",
         &far,
         {Strategy::kSweepX, Strategy::kSweepX, Strategy::kSweepX, Strategy::kSweepX,
          Strategy::kSweepY, Strategy::kSweepX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EveryStrategy sweeps;
        const std::vector<Box> theirs(c.boxes->begin(), c.boxes->begin() + 200);
        for (int call = 0; call < 3; ++call) sweeps.Expect(*c.boxes, theirs);
        for (size_t i = 0; i < std::size(kStrategies); ++i)
            EXPECT_EQ(Name(sweeps.Ran(i)), std::string(Name(c.ran[i])))
                << Name(kStrategies[i]) << " forced";
    }
}

// One list: the plain sweep where few boxes are wide (at most 16 of them reading 64 boxes or more),
// not where more are; and where its boxes read many boxes that are no pair (16 flat boxes across
// the field read it all; each 20 px box of a row 2 px apart, stacked 40 px apart, reads ten), or
// the pairs far outnumber the boxes (piles),
// it serves the call but gives way to the others for the next ones (the sweep first, as the
// strips' size comes from a sweep's sorts). Each call's pairs are the double loop's.
TEST(Broadphase, ThePlainSweepServesOneListWhereFewBoxesAreWide) {
    std::vector<Box> field, unused;
    Field(3, field, unused);
    const auto withWide = [&](size_t wide) {
        std::vector<Box> boxes = field;
        for (size_t i = 0; i < wide; ++i) boxes[i] = {0, int64_t(i) * 300, 5000, int64_t(i) * 300};
        return boxes;
    };
    std::vector<Box> stacked(600), piles(600);
    for (size_t i = 0; i < stacked.size(); ++i) {
        const int64_t x = 2 * int64_t(i), y = 40 * int64_t(i);
        stacked[i] = {x, y, x + 20, y + 20};
        const int64_t p = 100 * int64_t(i / 50);
        piles[i] = {p, p, p + 20, p + 20};
    }
    const struct {
        const char* name;
        std::vector<Box> boxes;
        Strategy first, second;  // the chooser's pick in a first and a second call
        bool forcedServes;       // whether the plain sweep forced runs
    } cases[] = {
        {"a field", field, Strategy::kNarrow, Strategy::kNarrow, true},
        {"a field and 16 wide flat boxes", withWide(16), Strategy::kNarrow, Strategy::kSweepX,
         true},
        {"a field and 17 wide flat boxes", withWide(17), Strategy::kSweepX, Strategy::kStrips,
         false},
        {"boxes that read ten each", stacked, Strategy::kNarrow, Strategy::kSweepX, true},
        {"piles of 50", piles, Strategy::kNarrow, Strategy::kSweepX, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Expected e = DoubleLoop(c.boxes, {});
        for (const Strategy forced : {Strategy::kNone, Strategy::kNarrow}) {
            vexlet_broadphase::Sweep sweep;
            sweep.Force(forced);
            BoxList list;
            list.Resize(c.boxes.size());
            for (size_t i = 0; i < c.boxes.size(); ++i) list[i] = c.boxes[i];
            for (int call = 0; call < 2; ++call) {
                std::vector<std::pair<uint32_t, uint32_t>> found;
                ASSERT_TRUE(sweep.Pairs(list, Collect, &found));
                EXPECT_EQ(found.size(), e.within.size());
                EXPECT_EQ(PairSet(found.begin(), found.end()), e.within);
                const Strategy expected =
                    forced == Strategy::kNone
                        ? (call == 0 ? c.first : c.second)
                        : (c.forcedServes ? Strategy::kNarrow : Strategy::kSweepX);
                EXPECT_EQ(Name(sweep.Ran()), std::string(Name(expected)))
                    << "call " << call << ", " << Name(forced);
            }
        }
    }
}

// Boxes of negative width or height (a sprite's frame size is a public field), piled at one place,
// spread over a field, and among boxes of positive size that span them or not: each touches what
// the formula says (a box of positive size that spans its inverted edges), by every strategy.
TEST(Broadphase, BoxesOfNegativeSize) {
    const struct {
        const char* name;
        int64_t width, height;  // of the boxes of negative size
        bool piled;             // all at one place, or over the field
    } cases[] = {
        {"negative width, piled", -10, 20, true},    {"negative height, piled", 20, -10, true},
        {"both negative, piled", -10, -10, true},    {"negative width, spread", -10, 20, false},
        {"negative height, spread", 20, -10, false}, {"both negative, spread", -10, -10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Box> a, b;
        Field(7, a, b);
        std::mt19937 rng(4);
        // Every other box of negative size; a few of the rest wide or tall enough to span them.
        for (size_t i = 0; i < a.size(); ++i) {
            Box& x = i % 2 ? b[i % b.size()] : a[i];
            if (i % 4 == 1) continue;
            if (c.piled) x.left = x.top = 2500;
            x.right = x.left + c.width;
            x.bottom = x.top + c.height;
        }
        for (size_t i = 1; i < a.size(); i += 40)
            a[i] = {2400 + static_cast<int64_t>(rng() % 200), 2400, 2600, 2600};
        EveryStrategy sweeps;
        for (int call = 0; call < 3; ++call) sweeps.Expect(a, b, 1);
    }
}
