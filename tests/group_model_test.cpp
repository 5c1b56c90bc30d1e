// Groups driven by random operations against a model of their own (the sprites each group was
// given, in order): frames hidden and shown, sheets loaded and shared, sprites added, removed,
// destroyed and made, and every form of Hits checked against the double loop after each change.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Vexlet.h"
#include "VexletGroup.h"
#include "fewer_cases.h"
#include "surfaces.h"

using namespace testing_sdl;

namespace {

using Pairs = std::vector<std::pair<Vexlet*, Vexlet*>>;
using PairSet = std::set<std::pair<Vexlet*, Vexlet*>>;

constexpr Uint32 kKey = 0xff00ff;
constexpr int kCell = 16;
constexpr int kFrames = 4;

// Four frames in a row: a disc, a ring, nothing opaque at all, and a corner of four pixels.
SDL_Surface* FramesSheet() {
    SDL_Surface* s = MakeSurface(kCell * kFrames, kCell, 32);
    Fill(s, kKey);
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            const int d = (x - 8) * (x - 8) + (y - 8) * (y - 8);
            if (d < 40) PutPixel(s, x, y, 0x336699);
            if (d >= 30 && d < 60) PutPixel(s, kCell + x, y, 0x993366);
            if (x < 2 && y < 2) PutPixel(s, 3 * kCell + x, y, 0x669933);
        }
    s->format->colorkey = kKey;
    return s;
}

// The double loop, over the sprites as the model says each group holds them.
PairSet Expected(const std::vector<Vexlet*>& a, const std::vector<Vexlet*>* b, SDL_bool pixel) {
    PairSet out;
    const auto hit = [pixel](Vexlet* s, Vexlet* t) {
        return pixel ? s->SpriteHitPixel(t) == SDL_TRUE : s->SpriteHit(t) == SDL_TRUE;
    };
    for (size_t i = 0; i < a.size(); ++i) {
        if (!b) {
            for (size_t j = i + 1; j < a.size(); ++j)
                if (hit(a[i], a[j])) out.emplace(a[i], a[j]);
            continue;
        }
        for (Vexlet* t : *b)
            if (a[i] != t && hit(a[i], t)) out.emplace(a[i], t);
    }
    return out;
}

// The sprites, the two groups and the model of what each group holds.
class Model {
public:
    explicit Model(unsigned seed) : m_rng(seed) {
        EXPECT_EQ(m_masked.BuildMask(), SDL_TRUE);
        m_file = ScratchPath("frames.bmp");
        EXPECT_EQ(SDL_SaveBMP(m_plain.m_Surface, m_file.c_str()), 0) << SDL_GetError();
        for (int i = 0; i < 40; ++i) Make();
    }

    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    // One random change, or a check of every form against the double loop.
    void Step() {
        Vexlet* s = Any();
        switch (Uniform(0, 19)) {
        case 0: Hide(*s); break;
        case 1: Show(*s); break;
        case 2: s->m_Frame = Uniform(0, kFrames - 1); break;
        case 3: Load(*s); break;
        case 4: s->Create(Uniform(0, 1) ? &m_masked : &m_plain); break;
        case 5: Join(Uniform(0, 1), s); break;
        case 6: Leave(Uniform(0, 1), s); break;
        case 7:
        case 8: Destroy(); break;
        case 9:
            if (m_sprites.size() < 70) Make();
            break;
        case 10: Crowd(); break;
        case 11:
        case 12:  // many at once, as a level hides its dead
            for (auto& t : m_sprites)
                if (Uniform(0, 2)) Hide(*t);
            break;
        case 13:
        case 14:
            for (auto& t : m_sprites)
                if (Uniform(0, 2)) Show(*t);
            break;
        case 15:
        case 16: m_layout = static_cast<Layout>(Uniform(0, 2)); break;
        default: Move(); break;
        }
    }

    void Check() {
        for (SDL_bool pixel : {SDL_FALSE, SDL_TRUE}) {
            SCOPED_TRACE(pixel ? "by pixels" : "by rectangles");
            Expect(m_groups[0].Hits(m_found, pixel), Expected(m_held[0], nullptr, pixel), "A");
            Expect(m_groups[1].Hits(m_found, pixel), Expected(m_held[1], nullptr, pixel), "B");
            Expect(m_groups[0].Hits(m_groups[1], m_found, pixel),
                   Expected(m_held[0], &m_held[1], pixel), "A with B");
            Expect(m_groups[1].Hits(m_groups[1], m_found, pixel),
                   Expected(m_held[1], &m_held[1], pixel), "B with itself");
        }
        for (int g = 0; g < 2; ++g) {
            ASSERT_EQ(m_groups[g].Size(), static_cast<int>(m_held[g].size()));
            for (size_t i = 0; i < m_held[g].size(); ++i)
                ASSERT_EQ(m_groups[g].At(static_cast<int>(i)), m_held[g][i]);
        }
    }

private:
    void Expect(int count, const PairSet& expected, const char* form) {
        SCOPED_TRACE(form);
        ASSERT_EQ(count, static_cast<int>(m_found.size()));
        const PairSet found(m_found.begin(), m_found.end());
        ASSERT_EQ(found.size(), m_found.size()) << "a pair reported twice";
        ASSERT_EQ(found, expected);
    }

    Vexlet* Any() { return m_sprites[static_cast<size_t>(Uniform(0, Last()))].get(); }
    int Last() const { return static_cast<int>(m_sprites.size()) - 1; }

    // Each way a sprite loses its frame cell for the pixel tests, or its rectangle.
    void Hide(Vexlet& s) {
        switch (Uniform(0, 3)) {
        case 0: s.m_Frame = -1; break;
        case 1: s.m_Surface = nullptr; break;
        case 2: s.m_BlockWidth = 0; break;
        default: s.m_Frame = 2; break;  // the frame with nothing opaque
        }
    }
    void Show(Vexlet& s) {
        s.m_Frame = Uniform(0, 1) ? 0 : 3;
        if (!s.m_Surface) s.m_Surface = Uniform(0, 1) ? m_masked.m_Surface : m_plain.m_Surface;
        s.m_BlockWidth = kCell;
        s.m_PixelWidth = s.m_Surface->w;
    }
    // A sheet of its own, from the file, keyed and sometimes masked.
    void Load(Vexlet& s) {
        const float x = s.m_PosX, y = s.m_PosY;
        ASSERT_EQ(s.Create(m_file.c_str(), kCell, kCell, kFrames), SDL_TRUE);
        s.SetColorKey(0xff, 0x00, 0xff);
        if (Uniform(0, 1)) {
            EXPECT_EQ(s.BuildMask(), SDL_TRUE);
        }
        s.m_Frame = Uniform(0, kFrames - 1);
        s.SetPos(x, y);
    }
    void Make() {
        m_sprites.push_back(std::make_unique<Vexlet>(Uniform(0, 1) ? &m_masked : &m_plain));
        Vexlet* s = m_sprites.back().get();
        s->m_Frame = Uniform(0, kFrames - 1);
        s->SetPos(static_cast<float>(Uniform(0, 200)), static_cast<float>(Uniform(0, 120)));
        const int where = Uniform(0, 3);
        if (where != 1) Join(0, s);
        if (where != 0) Join(1, s);
    }
    void Join(int g, Vexlet* s) {
        m_groups[g].Add(s);
        std::vector<Vexlet*>& held = m_held[g];
        if (std::find(held.begin(), held.end(), s) == held.end()) held.push_back(s);
    }
    void Leave(int g, Vexlet* s) {
        m_groups[g].Remove(s);
        Forget(g, s);
    }
    void Forget(int g, Vexlet* s) {
        m_held[g].erase(std::remove(m_held[g].begin(), m_held[g].end(), s), m_held[g].end());
    }
    // A sprite deleted: it leaves both groups as it goes.
    void Destroy() {
        if (m_sprites.size() < 2) return;
        const size_t i = static_cast<size_t>(Uniform(0, Last()));
        for (int g = 0; g < 2; ++g) Forget(g, m_sprites[i].get());
        m_sprites.erase(m_sprites.begin() + static_cast<long>(i));
    }
    // Some sprites crowded into one place for a while.
    void Crowd() {
        const float x = static_cast<float>(Uniform(0, 200)),
                    y = static_cast<float>(Uniform(0, 120));
        for (int k = Uniform(5, 40); k > 0; --k)
            Any()->SetPos(x + Uniform(0, 3), y + Uniform(0, 3));
    }
    // The sprites as the layout of the moment has them, a little moved since the last time.
    void Move() {
        for (size_t i = 0; i < m_sprites.size(); ++i) {
            Vexlet& s = *m_sprites[i];
            const float jitter = static_cast<float>(Uniform(0, 2));
            switch (m_layout) {
            case Layout::kField: {
                if (Uniform(0, 2)) break;
                const int spread = Uniform(0, 1) ? 3 : 60;
                s.SetPos(std::clamp(s.m_PosX + Uniform(-spread, spread), -50.0f, 250.0f),
                         std::clamp(s.m_PosY + Uniform(-spread, spread), -50.0f, 170.0f));
                break;
            }
            case Layout::kRow:  // apart, in pairs that touch: roomy for the strips
                s.SetPos(24.0f * static_cast<float>(i / 2) + jitter, 4.0f * (i % 2));
                break;
            case Layout::kPile: s.SetPos(60 + jitter, 40 + jitter); break;
            }
        }
    }

    enum class Layout { kField, kRow, kPile } m_layout = Layout::kField;
    std::mt19937 m_rng;
    SheetSprite m_masked{FramesSheet(), kCell, kCell};
    SheetSprite m_plain{FramesSheet(), kCell, kCell};
    std::string m_file;
    std::vector<std::unique_ptr<Vexlet>> m_sprites;  // destroyed before the groups
    VexletGroup m_groups[2];
    std::vector<Vexlet*> m_held[2];
    Pairs m_found;
};

// A few hundred random steps from each of several seeds, every form checked after each. (Before
// the pixel sweep dropped the boxes of a longer list as the slots closed up, seeds 0 and 3 found
// wrong pairs.)
TEST(GroupModel, RandomOperationsKeepTheDoubleLoopsPairs) {
    const int seeds = testing_scale::FewerCases() ? 2 : 8;
    for (int seed = 0; seed < seeds; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Model m(static_cast<unsigned>(9001 + seed));
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(::testing::Message() << "step " << step);
            m.Step();
            m.Check();
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace
