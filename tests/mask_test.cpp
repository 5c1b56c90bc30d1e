// Opacity masks, the contact point and the overlap area: the same answers as the pixel scan,
// masks shared with their sheet and never used stale or after they are freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Vexlet.h"
#include "base/kernels.h"
#include "brute_force.h"
#include "fewer_cases.h"
#include "overlap/overlap.h"
#include "random_sprites.h"
#include "sdl_spy.h"
#include "surfaces.h"

using namespace testing_sdl;

namespace {

class Masks : public spy::Test {};

// ---- The engine on its own ----

// The mask of raw rows holds exactly the scan's opacity, at widths around the 64-column bands,
// with padding at the end of each row that must not be read as pixels.
// A key with bits the pixel cannot hold equals no pixel, as in SDL's blits.
TEST(MaskBuild, EveryPixelAsTheScanDecidesIt) {
    std::mt19937 rng(7);
    const struct {
        int bpp;
        Uint32 key;
    } depths[] = {
        {8, 0x5a},     {8, 0x15a},     {15, 0x1234},     {15, 0x11234},   {16, 0xbeef},
        {16, 0x1f81f}, {24, 0x102030}, {24, 0x01102030}, {32, 0x10203040}};  // a key beyond the
                                                                             // pixel's bits equals
                                                                             // no pixel
    for (const auto& d : depths)
        for (Uint32 w : {1u, 7u, 63u, 64u, 65u, 130u, 200u}) {
            SCOPED_TRACE(::testing::Message() << d.bpp << " bits, key " << std::hex << d.key
                                              << std::dec << ", width " << w);
            SDL_Surface* s = KeyedSheet(static_cast<int>(w), 5, d.bpp, d.key);
            for (int y = 0; y < 5; ++y)
                for (Uint32 x = 0; x < w; ++x)
                    if (rng() % 3 == 0) PutPixel(s, x, y, d.key ^ (1u << rng() % 8));
            const int bytes = s->format->BytesPerPixel;
            for (int y = 0; y < 5; ++y)  // padding that looks opaque
                std::fill(PixelAddress(s, 0, y) + w * bytes, PixelAddress(s, 0, y) + s->pitch,
                          0x77);
            vexlet_overlap::Mask m;
            ASSERT_TRUE(
                m.Build(d.bpp, static_cast<const Uint8*>(s->pixels), s->pitch, w, 5, d.key));
            for (int y = 0; y < 5; ++y)
                for (Uint32 x = 0; x < w; ++x) {
                    ASSERT_EQ(m.Opaque(x, y), GetPixel(s, x, y) != d.key) << x << "," << y;
                }
            for (int y = 0; y < 5; ++y) EXPECT_EQ(m.Band((w + 63) / 64)[y], 0u) << "past the edge";
            SDL_FreeSurface(s);
        }
}

// Rectangles of every width and place about the strips' edges, on a sparse random mask: the same
// answer as the mask's pixels one by one.
TEST(MaskBuild, AnyOpaqueInARectangleAsItsPixelsSay) {
    std::mt19937 rng(515);
    constexpr uint32_t kW = 200, kH = 6;
    std::vector<uint32_t> pixels(kW * kH, 0);
    for (int k = 0; k < 5; ++k) pixels[rng() % pixels.size()] = 1;
    vexlet_overlap::Mask m;
    ASSERT_TRUE(m.Build(32, reinterpret_cast<const uint8_t*>(pixels.data()), kW * 4, kW, kH, 0));
    for (uint32_t x = 0; x < kW; ++x)
        for (uint32_t w = 1; x + w <= kW; w += 1 + w / 8)
            for (uint32_t y = 0; y < kH; ++y)
                for (uint32_t h = 1; y + h <= kH; ++h) {
                    bool any = false;
                    for (uint32_t v = y; v < y + h; ++v)
                        for (uint32_t u = x; u < x + w; ++u) any = any || m.Opaque(u, v);
                    ASSERT_EQ(vexlet_overlap::AnyOpaque(m, x, y, w, h), any)
                        << x << ", " << y << ", " << w << " x " << h;
                }
}

TEST(MaskBuild, RefusesWhatItCannotHold) {
    const Uint8 pixels[16] = {};
    vexlet_overlap::Mask m;
    EXPECT_FALSE(m.Build(12, pixels, 4, 2, 2, 0));
    EXPECT_FALSE(m.Build(32, pixels, 4, 0, 2, 0));
    EXPECT_FALSE(m.Build(32, nullptr, 4, 2, 2, 0));
    EXPECT_TRUE(m.Empty());
    ASSERT_TRUE(m.Build(8, pixels, 4, 4, 4, 1));
    EXPECT_FALSE(m.Build(8, pixels, 4, 0x80000000u, 0x80000000u, 1));  // more than memory
    EXPECT_TRUE(m.Opaque(3, 3)) << "the mask built before is kept";
}

// Every set of kernels this build and processor run, against answers worked out pixel by pixel:
// the scans of raw pixels at every depth, the masks they build (bit for bit), and the three
// questions asked of two masks at any offset. Sparse pixels leave whole rows and vectors with no
// hit, so that hits fall in the bulk of a row, in its tail or nowhere; widths cross the vectors,
// the words and the 64-column bands.
TEST(EngineKernels, EverySetAnswersAsThePixelsDo) {
    std::mt19937 rng(31);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto& depths = testing_sdl::kDepths;
    const int rounds = testing_scale::FewerCases() ? 250 : 1500;
    int hits = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        const int bpp = depths[uniform(0, testing_sdl::kDepthCount - 1)];
        const int w = uniform(1, 150), h = uniform(1, 9);
        // A key at the pixel's width, now and then a wider one that equals no pixel.
        auto key = [&] {
            const Uint32 k = static_cast<Uint32>(rng());
            return uniform(0, 5) ? k & ValueMask(bpp == 24 ? 32 : bpp) & 0xffffffu : k | 0x1000000u;
        };
        const int density = uniform(0, 3) == 0 ? 50 : uniform(0, 2);  // per cent opaque
        auto sheet = [&](Uint32 k) {
            SDL_Surface* s = KeyedSheet(w, h, bpp, k);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (uniform(0, 99) < density) PutPixel(s, x, y, k ^ (1u << uniform(0, 7)));
            return s;
        };
        const Uint32 lk = key(), rk = key();
        SDL_Surface* l = sheet(lk);
        SDL_Surface* r = sheet(rk);
        auto opaque = [&](SDL_Surface* s, Uint32 k, int x, int y) {
            return GetPixel(s, x, y) != k;
        };
        // The right frame at an offset into the left one; the overlap from there.
        const int dx = uniform(0, w - 1), dy = uniform(0, h - 1);
        const int ow = w - dx, oh = h - dy;
        Meeting expected;
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x)
                if (opaque(l, lk, dx + x, dy + y) && opaque(r, rk, x, y) && expected.count++ == 0)
                    expected.first = {x, y};
        hits += expected.count > 0;
        const int bytes = l->format->BytesPerPixel;
        const vexlet_overlap::PixelOverlap o{
            PixelAddress(l, dx, dy), PixelAddress(r, 0, 0),   l->pitch, r->pitch,
            static_cast<Uint32>(ow), static_cast<Uint32>(oh), lk,       rk};
        ASSERT_EQ(bytes, static_cast<int>(vexlet_depth::BytesPerPixel(bpp)));
        ASSERT_EQ(vexlet_overlap::kPixelScanSets, vexlet_overlap::kMaskKernelSets);
        for (int set = 0; set < vexlet_overlap::kPixelScanSets; ++set) {
            const vexlet_overlap::PixelScans& scans = vexlet_overlap::kPixelScans[set];
            const vexlet_overlap::MaskKernels& masks = vexlet_overlap::kMaskKernels[set];
            SCOPED_TRACE(scans.name);
            ASSERT_STREQ(masks.name, scans.name);
            ASSERT_EQ(vexlet_overlap::AnyOpaqueInBoth(bpp, o, scans), expected.count > 0);
            ASSERT_EQ(vexlet_overlap::CountOpaqueInBoth(bpp, o, scans), Uint64(expected.count));
            vexlet_overlap::Offset at{999, 999};
            ASSERT_EQ(vexlet_overlap::FirstOpaqueInBoth(bpp, o, &at, scans), expected.count > 0);
            if (expected.count) {
                ASSERT_EQ(at.x, Uint32(expected.first.x));
                ASSERT_EQ(at.y, Uint32(expected.first.y));
            }

            vexlet_overlap::Mask lm, rm;
            ASSERT_TRUE(lm.Build(bpp, PixelAddress(l, 0, 0), l->pitch, w, h, lk, masks));
            ASSERT_TRUE(rm.Build(bpp, PixelAddress(r, 0, 0), r->pitch, w, h, rk, masks));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    ASSERT_EQ(lm.Opaque(x, y), opaque(l, lk, x, y)) << x << "," << y;
                    ASSERT_EQ(rm.Opaque(x, y), opaque(r, rk, x, y)) << x << "," << y;
                }
            const vexlet_overlap::MaskOverlap m{&lm, &rm, Uint32(dx), Uint32(dy),
                                                0,   0,   Uint32(ow), Uint32(oh)};
            ASSERT_EQ(vexlet_overlap::AnyOpaqueInBoth(m, masks), expected.count > 0);
            ASSERT_EQ(vexlet_overlap::CountOpaqueInBoth(m, masks), Uint64(expected.count));
            at = {999, 999};
            ASSERT_EQ(vexlet_overlap::FirstOpaqueInBoth(m, &at, masks), expected.count > 0);
            if (expected.count) {
                ASSERT_EQ(at.x, Uint32(expected.first.x));
                ASSERT_EQ(at.y, Uint32(expected.first.y));
            }
        }
        SDL_FreeSurface(l);
        SDL_FreeSurface(r);
    }
    EXPECT_GT(hits, rounds / 10);
    EXPECT_LT(hits, rounds * 9 / 10);
}

// ---- Through the class, against brute force ----

// Random sprites, one in five wider than two bands of 64 columns, placed near one another.
struct Maker : RandomSprites {
    Maker() : RandomSprites(20261222, {5, 2, false}) {}

    void Place(Vexlet& v, const Vexlet& near) {
        const float x = near.m_PosX + Uniform(-near.m_BlockWidth - 3, near.m_BlockWidth + 3) +
                        Uniform(0, 9) / 10.0f;
        const float y = near.m_PosY + Uniform(-near.m_BlockHeight - 3, near.m_BlockHeight + 3) +
                        Uniform(0, 9) / 10.0f;
        v.SetPos(x, y);
    }
};

// Thousands of pairs: every depth, frames from 1 pixel to 150, odd offsets and negative places,
// separate and shared sheets, and masks on neither side, one side or both. The three tests give
// the brute-force answers, and use the masks exactly when both sides have one.
TEST_F(Masks, AnswersAreTheScansWithAndWithoutMasks) {
    Maker make;
    const auto& depths = testing_sdl::kDepths;
    int hits = 0, masked = 0;
    const int kRounds = 4000;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        const int bpp = depths[make.Uniform(0, testing_sdl::kDepthCount - 1)];
        SheetSprite* a = make.Sprite(bpp);
        a->SetPos(make.Uniform(-300, 300) / 10.0f, make.Uniform(-300, 300) / 10.0f);
        // None, a's, b's, both. A sprite that shares a's sheet after a built its mask shares the
        // mask too.
        const int withMasks = make.Uniform(0, 3);
        const bool shared = make.Uniform(0, 3) == 0;
        if (withMasks & 1) {
            ASSERT_EQ(a->BuildMask(), SDL_TRUE);
        }
        SheetSprite* owner = nullptr;
        Vexlet* b;
        if (shared) {
            b = new Vexlet(a);
            b->m_Frame = make.Uniform(
                0, a->m_PixelWidth / a->m_BlockWidth * (a->m_PixelHeight / a->m_BlockHeight) - 1);
        } else {
            b = owner = make.Sprite(bpp);
        }
        make.Place(*b, *a);
        if (withMasks & 2) {
            ASSERT_EQ(b->BuildMask(), SDL_TRUE);
        }
        const bool bothMasked = withMasks == 3 || (shared && (withMasks & 1));

        const Meeting expected = BruteForceMeeting(*a, *b);
        hits += expected.count > 0;
        masked += bothMasked;
        for (int order = 0; order < 2; ++order) {
            Vexlet* one = order ? b : a;
            Vexlet* two = order ? a : b;
            spy::Reset();
            ASSERT_EQ(one->SpriteHitPixel(two), expected.count > 0 ? SDL_TRUE : SDL_FALSE);
            ASSERT_EQ(one->SpriteHitArea(two), expected.count);
            POINT where = {-7, -7};
            ASSERT_EQ(one->SpriteHitPoint(two, &where), expected.count > 0 ? SDL_TRUE : SDL_FALSE);
            if (expected.count) {
                ASSERT_EQ(where.x, expected.first.x);
                ASSERT_EQ(where.y, expected.first.y);
            } else {
                ASSERT_EQ(where.x, -7);
                ASSERT_EQ(where.y, -7);
            }
            ASSERT_EQ(one->SpriteHitPoint(two, nullptr), expected.count > 0 ? SDL_TRUE : SDL_FALSE);
            if (bothMasked) {
                ASSERT_EQ(spy::state().locks, 0) << "the masks answered";
            }
        }
        if (b != owner) delete b;
        delete owner;
        delete a;
    }
    EXPECT_GT(hits, kRounds / 10);
    EXPECT_LT(hits, kRounds * 9 / 10);
    EXPECT_GT(masked, kRounds / 5);
}

// Two 8 x 8 frames on 32-bit sheets: a's opaque pixels given by rows of text ('#'), b wholly
// opaque, at b's place relative to a.
struct Shapes {
    SheetSprite a{KeyedSheet(8, 8, 32, 0xff00ff), 8, 8};
    SheetSprite b{KeyedSheet(8, 8, 32, 0xff00ff), 8, 8};
    Shapes(const char* rows[8], int bx, int by) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (rows[y][x] == '#') PutPixel(a.m_Surface, x, y, 0x123456);
        Fill(b.m_Surface, 0x654321);
        a.SetPos(-20.0f, -30.0f);
        b.SetPos(-20.0f + bx, -30.0f + by);
    }
};

TEST_F(Masks, PointIsTheTopmostThenLeftmostMeeting) {
    const char* rows[8] = {"........", "......#.", "........", "..##....",
                           "..##....", "........", "#.......", "........"};
    const struct {
        int bx, by;
        long x, y, area;
    } cases[] = {
        {0, 0, -14, -29, 6},   // (6, 1) is the topmost, though (2, 3) lies further left
        {-2, 2, -18, -27, 5},  // b covers columns 0..5 from row 2: (2, 3) first
        {-5, 4, -18, -26, 2},  // columns 0..2 from row 4: (2, 4), then (0, 6)
        {3, 0, -14, -29, 3},   // columns 3..7: (6, 1), (3, 3) and (3, 4)
        {-7, 5, -20, -24, 1},  // one column, from row 5: (0, 6) alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "b at " << c.bx << "," << c.by);
        Shapes s(rows, c.bx, c.by);
        const Meeting expected = BruteForceMeeting(s.a, s.b);
        for (bool masks : {false, true}) {
            SCOPED_TRACE(masks ? "masks" : "scan");
            if (masks) {
                ASSERT_EQ(s.a.BuildMask(), SDL_TRUE);
                ASSERT_EQ(s.b.BuildMask(), SDL_TRUE);
            }
            POINT p = {0, 0};
            ASSERT_EQ(s.b.SpriteHitPoint(&s.a, &p), SDL_TRUE);
            EXPECT_EQ(p.x, expected.first.x);
            EXPECT_EQ(p.y, expected.first.y);
            EXPECT_EQ(s.a.SpriteHitArea(&s.b), expected.count);
        }
        EXPECT_EQ(expected.first.x, c.x);
        EXPECT_EQ(expected.first.y, c.y);
        EXPECT_EQ(expected.count, c.area);
    }
}

// The mask follows the key: a new key through either SetColorKey is answered with the new key
// (and still from a mask), and a key set behind the class's back makes the mask stale, so the
// pixels are scanned again.
TEST_F(Masks, AKeyChangeIsNeverAnsweredFromTheOldKey) {
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how == 0 ? "SetColorKey(r, g, b)" : how == 1 ? "SetColorKey()" : "by hand");
        SDL_Surface* sheet = KeyedSheet(8, 8, 32, 0xff00ff);
        FillRect(sheet, 0, 0, 8, 4, 0x00ff00);  // the top half green, the bottom half magenta
        SheetSprite a(sheet, 8, 8);
        SheetSprite b(KeyedSheet(8, 8, 32, 0), 8, 8);
        Fill(b.m_Surface, 0x777777);  // opaque everywhere
        b.SetPos(0.0f, 4.0f);         // over the bottom half only
        ASSERT_EQ(a.BuildMask(), SDL_TRUE);
        ASSERT_EQ(b.BuildMask(), SDL_TRUE);
        EXPECT_EQ(a.SpriteHitPixel(&b), SDL_FALSE);  // magenta is the key
        if (how == 0) a.SetColorKey(0, 255, 0);
        if (how == 1) a.SetColorKey();  // top-left: green
        if (how == 2) SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, 0x00ff00);
        spy::Reset();
        EXPECT_EQ(a.SpriteHitPixel(&b), SDL_TRUE);
        EXPECT_EQ(a.SpriteHitArea(&b), 32);
        POINT p;
        ASSERT_EQ(a.SpriteHitPoint(&b, &p), SDL_TRUE);
        EXPECT_EQ(p.y, 4);
    }
}

TEST_F(Masks, PixelsWrittenLaterAreSeenOnlyAfterARebuild) {
    SheetSprite a(KeyedSheet(8, 8, 32, 0xff00ff), 8, 8);
    SheetSprite b(KeyedSheet(8, 8, 32, 0), 8, 8);
    Fill(b.m_Surface, 0x777777);
    ASSERT_EQ(a.BuildMask(), SDL_TRUE);
    ASSERT_EQ(b.BuildMask(), SDL_TRUE);
    PutPixel(a.m_Surface, 5, 6, 0x123456);
    EXPECT_EQ(a.SpriteHitPixel(&b), SDL_FALSE) << "the mask as it was built";
    ASSERT_EQ(a.BuildMask(), SDL_TRUE);
    EXPECT_EQ(a.SpriteHitArea(&b), 1);
    a.DropMask();
    PutPixel(a.m_Surface, 1, 1, 0x123456);
    EXPECT_EQ(a.SpriteHitArea(&b), 2) << "without a mask the pixels are read";
}

// Whichever sprite builds it, every sprite on the sheet uses the one mask; a sheet loaded anew
// starts without one.
TEST_F(Masks, OneMaskForEverySpriteOnTheSheet) {
    SDL_Surface* s = KeyedSheet(16, 8, 32, 0xff00ff);
    FillRect(s, 0, 0, 8, 8, 0x00ff00);
    SDL_SaveBMP(s, ScratchPath("sheet.bmp").c_str());
    SDL_FreeSurface(s);
    Vexlet first(ScratchPath("sheet.bmp").c_str(), 8, 8, 2);
    first.SetColorKey(255, 0, 255);
    Vexlet second(&first);
    ASSERT_EQ(second.BuildMask(), SDL_TRUE);  // built through a sharer
    Vexlet third(&second);                    // shared after the build
    third.m_Frame = 0;
    first.m_Frame = 0;
    spy::Reset();
    EXPECT_EQ(first.SpriteHitPixel(&third), SDL_TRUE);
    EXPECT_EQ(third.SpriteHitArea(&first), 64);
    EXPECT_EQ(spy::state().locks, 0);
    first.DropMask();  // for all of them
    EXPECT_EQ(third.SpriteHitPixel(&second), SDL_TRUE);
    EXPECT_GT(spy::state().locks, 0) << "scanned";
    ASSERT_EQ(third.BuildMask(), SDL_TRUE);
    ASSERT_EQ(first.Create(ScratchPath("sheet.bmp").c_str(), 8, 8, 2), SDL_TRUE);
    first.SetColorKey(255, 0, 255);
    Vexlet probe(&first);
    EXPECT_EQ(first.SpriteHitArea(&probe), 64) << "the new sheet, scanned";
    EXPECT_EQ(second.SpriteHitArea(&third), 64) << "the old sheet keeps its mask";
}

TEST_F(Masks, AFailedBuildChangesNothing) {
    SDL_Surface* sheet = KeyedSheet(8, 8, 32, 0xff00ff);
    FillRect(sheet, 0, 0, 8, 8, 0x00ff00);
    SheetSprite a(sheet, 8, 8);
    ASSERT_EQ(a.BuildMask(), SDL_TRUE);
    Vexlet b(&a);
    PutPixel(sheet, 0, 0, 0xff00ff);  // not in the mask: the scan would count 63
    for (int failAt : {1, 2}) {       // a hand-given sheet's record, then its mask
        SCOPED_TRACE(failAt);
        SDL_Surface* other = KeyedSheet(8, 8, 32, 0xff00ff);
        SheetSprite c(other, 8, 8);
        spy::state().failNothrowNewAt = failAt;
        EXPECT_EQ(c.BuildMask(), SDL_FALSE);
        EXPECT_EQ(other->refcount, 1) << "the sheet was not taken";
        spy::state().failNothrowNewAt = 1;  // a's sheet has its record: the mask is refused
        EXPECT_EQ(a.BuildMask(), SDL_FALSE);
        spy::state().failNothrowNewAt = 0;
        EXPECT_EQ(a.SpriteHitArea(&b), 64) << "the earlier mask still answers";
    }
}

TEST_F(Masks, AFailedLockBuildsNothing) {
    SDL_Surface* sheet = KeyedSheet(8, 8, 32, 0xff00ff);
    FillRect(sheet, 0, 0, 8, 8, 0x00ff00);
    SDL_SetColorKey(sheet, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0xff00ff);
    SDL_Surface* t = MakeSurface(8, 8, 32);
    SDL_BlitSurface(sheet, nullptr, t, nullptr);  // encodes it: now it must be locked to be read
    SDL_FreeSurface(t);
    if (!SDL_MUSTLOCK(sheet)) GTEST_SKIP() << "this SDL does not encode sheets in place";
    SheetSprite a(sheet, 8, 8);
    spy::state().failLockAt = 1;
    EXPECT_EQ(a.BuildMask(), SDL_FALSE);
    EXPECT_EQ(sheet->refcount, 1);
    {
        Vexlet b(&a);
        spy::Reset();
        EXPECT_EQ(a.SpriteHitArea(&b), 64);
        EXPECT_GT(spy::state().locks, 0) << "no mask: the scan locked";
    }
    ASSERT_EQ(a.BuildMask(), SDL_TRUE);
    Vexlet b(&a);
    spy::Reset();
    EXPECT_EQ(a.SpriteHitArea(&b), 64);
    EXPECT_EQ(spy::state().locks, 0);
}

// Three sprites on a masked sheet, destroyed, reloaded or moved to another sheet in every order:
// those left keep answering from the mask, and nothing freed is read (ASan, valgrind).
TEST_F(Masks, MasksOutliveEveryOrderOfLettingGo) {
    SDL_Surface* s = KeyedSheet(8, 8, 32, 0xff00ff);
    FillRect(s, 0, 0, 8, 8, 0x00ff00);
    SDL_SaveBMP(s, ScratchPath("masked.bmp").c_str());
    SDL_FreeSurface(s);
    const std::string path = ScratchPath("masked.bmp");
    Vexlet elsewhere(path.c_str(), 8, 8, 1);
    int order[] = {0, 1, 2};
    for (int way = 0; way < 3; ++way) do {
            SCOPED_TRACE(::testing::Message()
                         << "way " << way << ", order " << order[0] << order[1] << order[2]);
            Vexlet* v[3];
            v[0] = new Vexlet(path.c_str(), 8, 8, 1);
            v[0]->SetColorKey(255, 0, 255);
            v[1] = new Vexlet(v[0]);
            v[2] = new Vexlet(v[1]);
            ASSERT_EQ(v[order[0]]->BuildMask(), SDL_TRUE);
            Vexlet witness(v[2]);
            for (int i = 0; i < 3; ++i) {
                Vexlet*& gone = v[order[i]];
                if (way == 0) delete gone, gone = nullptr;
                if (way == 1) gone->Create(path.c_str(), 8, 8, 1);
                if (way == 2) gone->Create(&elsewhere);
                for (Vexlet* left : v)
                    if (left && left->m_Surface == witness.m_Surface) {
                        spy::Reset();
                        EXPECT_EQ(left->SpriteHitArea(&witness), 64);
                        EXPECT_EQ(spy::state().locks, 0);
                    }
            }
            for (Vexlet* left : v) delete left;
            spy::Reset();
            EXPECT_EQ(witness.SpriteHitArea(&witness), 0);
            Vexlet probe(&witness);
            EXPECT_EQ(witness.SpriteHitArea(&probe), 64);
            EXPECT_EQ(spy::state().locks, 0) << "the witness still has the mask";
        } while (std::next_permutation(order, order + 3));
}

TEST_F(Masks, WithoutASheetOrAnotherSpriteThereIsNothing) {
    Vexlet none;
    EXPECT_EQ(none.BuildMask(), SDL_FALSE);
    none.DropMask();
    SheetSprite a(KeyedSheet(4, 4, 32, 1), 4, 4);
    POINT p = {3, 4};
    EXPECT_EQ(a.SpriteHitPoint(nullptr, &p), SDL_FALSE);
    EXPECT_EQ(a.SpriteHitPoint(&a, &p), SDL_FALSE);
    EXPECT_EQ(a.SpriteHitPoint(&none, &p), SDL_FALSE);
    EXPECT_EQ(a.SpriteHitArea(nullptr), 0);
    EXPECT_EQ(a.SpriteHitArea(&a), 0);
    EXPECT_EQ(none.SpriteHitArea(&a), 0);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
}

}  // namespace
