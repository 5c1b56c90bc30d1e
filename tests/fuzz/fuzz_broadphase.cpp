// libFuzzer target: lists of boxes (clustered so that many are met at once, spread over the whole
// 64-bit range, of negative size, at its very ends) through the broad phase, in both forms, by
// every strategy, over several calls in which boxes move, come and go, checked against the double
// loop over every pair.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "group/broadphase.h"

namespace {

using vexlet_broadphase::Box;
using vexlet_broadphase::BoxList;
using PairList = std::vector<std::pair<uint32_t, uint32_t>>;  // sorted

using fuzzing::Input;

// v + d, held within the range.
int64_t Plus(int64_t v, int d) {
    if (d > 0 && v > INT64_MAX - d) return INT64_MAX;
    if (d < 0 && v < INT64_MIN - d) return INT64_MIN;
    return v + d;
}

// A coordinate: mostly near the list's spot, sometimes at or near an end of the range, or any;
// always near the spot where the list is tame, as in a game's level, where every box is within 32
// bits.
int64_t Coordinate(Input& in, int64_t spot, int spread, bool tame) {
    if (tame) return Plus(spot, in.Byte() % (spread + 1));
    switch (in.Byte() % 8) {
    case 0: return INT64_MIN + in.Byte() % 4;
    case 1: return INT64_MAX - in.Byte() % 4;
    case 2: return static_cast<int64_t>(in.U64());
    default: return Plus(spot, in.Byte() % (spread + 1));
    }
}

int64_t Extent(Input& in, int64_t from, bool tame) {
    const uint8_t kind = in.Byte();
    if (tame) {  // now and then of negative size, or far taller than the rest
        if (kind % 64 == 0) return Plus(from, -1);
        if (kind % 64 == 1) return Plus(from, 1 << 20);
        return Plus(from, kind % 4 == 0 ? 100 : kind / 16);
    }
    if (kind % 16 == 0) return Plus(from, -(kind / 16));  // negative size
    if (kind % 16 == 1) return INT64_MAX;                 // as far as it goes
    return Plus(from, kind % 16 == 2 ? 1000 : kind / 16);
}

Box MakeBox(Input& in, int64_t spot, int spread, bool tame) {
    Box b;
    b.left = Coordinate(in, spot, spread, tame);
    b.top = Coordinate(in, spot, spread, tame);
    b.right = Extent(in, b.left, tame);
    b.bottom = Extent(in, b.top, tame);
    return b;
}

void Fill(BoxList& list, const std::vector<Box>& boxes) {
    list.Resize(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) list[i] = boxes[i];
}

// Every pair (i, j) that touches, i < j when both are of one list; with both ways, (j, i) too.
PairList BruteForce(const std::vector<Box>& a, const std::vector<Box>& b, bool same,
                    bool bothWays = false) {
    PairList out;
    for (uint32_t i = 0; i < a.size(); ++i)
        for (uint32_t j = same ? i + 1 : 0; j < b.size(); ++j)
            if (!vexlet_broadphase::Apart(a[i], b[j])) {
                out.emplace_back(i, j);
                if (bothWays) out.emplace_back(j, i);
            }
    std::sort(out.begin(), out.end());
    return out;
}

struct Found {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
};

void Keep(void* context, const vexlet_broadphase::Pair* pairs, size_t count) {
    for (size_t i = 0; i < count; ++i)
        static_cast<Found*>(context)->pairs.emplace_back(pairs[i].a, pairs[i].b);
}

// The same pairs, each once.
void Check(const PairList& expected, Found& found) {
    std::sort(found.pairs.begin(), found.pairs.end());
    if (found.pairs != expected) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const int spread = in.Byte();  // small: many boxes met at once, as a column would be
    const bool tame = in.Byte() % 2;
    const int64_t spot = tame ? static_cast<int32_t>(in.U64()) : static_cast<int64_t>(in.U64());
    std::vector<Box> mine, theirs;
    const size_t n = in.Byte() % 200, m = in.Byte() % 100;
    for (size_t i = 0; i < n; ++i) mine.push_back(MakeBox(in, spot, spread, tame));
    for (size_t i = 0; i < m; ++i) theirs.push_back(MakeBox(in, spot, spread, tame));
    BoxList a, b;
    // The sweep's own choice, and each strategy forced, each with its own scratch.
    const auto& strategies = vexlet_broadphase::kStrategies;
    vexlet_broadphase::Sweep sweeps[std::size(strategies)];
    for (size_t i = 0; i < std::size(strategies); ++i) sweeps[i].Force(strategies[i]);
    for (int call = 0; call < 4; ++call) {
        Fill(a, mine);
        Fill(b, theirs);
        const PairList within = BruteForce(mine, mine, true);
        const PairList across = BruteForce(mine, theirs, false);
        const PairList bothWays = BruteForce(mine, mine, true, true);
        for (vexlet_broadphase::Sweep& sweep : sweeps) {
            Found found;
            if (!sweep.Pairs(a, Keep, &found)) abort();
            for (auto& p : found.pairs)
                if (p.first >= p.second) abort();  // as (a, b) with a < b
            Check(within, found);
            found.pairs.clear();
            if (!sweep.Pairs(a, b, Keep, &found)) abort();
            Check(across, found);
            found.pairs.clear();
            if (!sweep.Pairs(a, a, Keep, &found)) abort();
            Check(bothWays, found);
        }
        // Between calls some boxes move a little, and some lists grow or shrink.
        for (Box& x : mine)
            if (in.Byte() % 4 == 0) {
                const int8_t d = static_cast<int8_t>(in.Byte());
                x.left = Plus(x.left, d);
                x.right = Plus(x.right, d);
                const int8_t e = static_cast<int8_t>(in.Byte());  // into another strip, at times
                x.top = Plus(x.top, e);
                x.bottom = Plus(x.bottom, e);
            }
        if (in.Byte() % 4 == 0 && !mine.empty()) mine.resize(in.Byte() % mine.size());
        if (in.Byte() % 4 == 0) mine.push_back(MakeBox(in, spot, spread, tame));
        if (in.Empty()) break;
    }
    return 0;
}
