// Collision tests by rectangle and pixel by pixel, at every depth.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "Vexlet.h"
#include "brute_force.h"
#include "random_sprites.h"
#include "sdl_spy.h"
#include "surfaces.h"

using namespace testing_sdl;

namespace {

class Collision : public spy::Test {};

// Two 32 x 32 sprites, wholly opaque, on sheets of their own.
struct Pair {
    SheetSprite a{KeyedSheet(32, 32, 32, 0xff00ff), 32, 32};
    SheetSprite b{KeyedSheet(32, 32, 32, 0xff00ff), 32, 32};
    Pair() {
        Fill(a.m_Surface, 0x112233);
        Fill(b.m_Surface, 0x445566);
    }
};

TEST_F(Collision, SpriteIsNeverHitByItself) {
    Pair p;
    EXPECT_EQ(p.a.SpriteHit(&p.a), SDL_FALSE);
    EXPECT_EQ(p.a.SpriteHitPixel(&p.a), SDL_FALSE);
    EXPECT_EQ(spy::state().locks, 0);
}

TEST_F(Collision, EdgesTouchForRectanglesButNotForPixels) {
    const struct {
        const char* what;
        float ax, ay, bx, by;
        SDL_bool rect, pixel;
        bool locks;  // frames that only touch have no pixel to read, and lock nothing
    } cases[] = {
        {"shared vertical edge", 0, 0, 32, 0, SDL_TRUE, SDL_FALSE, false},
        {"one pixel apart", 0, 0, 33, 0, SDL_FALSE, SDL_FALSE, false},
        {"shared horizontal edge", 5, 0, 0, 32, SDL_TRUE, SDL_FALSE, false},
        {"one pixel apart below", 5, 0, 0, 33, SDL_FALSE, SDL_FALSE, false},
        {"one column in common", 0, 0, 31, 10, SDL_TRUE, SDL_TRUE, true},
        {"31.9 counts as 31", 0, 0, 31.9f, 0, SDL_TRUE, SDL_TRUE, true},
        {"32.0 only touches", 0, 0, 32.0f, 0, SDL_TRUE, SDL_FALSE, false},
        {"-0.9 counts as 0", -0.9f, 0, 32, 0, SDL_TRUE, SDL_FALSE, false},
        {"-1.0 is one further left", -1.0f, 0, 32, 0, SDL_FALSE, SDL_FALSE, false},
        {"corners touch", 0, 0, 32, 32, SDL_TRUE, SDL_FALSE, false},
        {"same place", 7.5f, 7.5f, 7.5f, 7.5f, SDL_TRUE, SDL_TRUE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p;
        p.a.SetPos(c.ax, c.ay);
        p.b.SetPos(c.bx, c.by);
        for (int order = 0; order < 2; ++order) {
            Vexlet& one = order ? static_cast<Vexlet&>(p.b) : p.a;
            Vexlet& two = order ? static_cast<Vexlet&>(p.a) : p.b;
            spy::Reset();
            EXPECT_EQ(one.SpriteHit(&two), c.rect);
            EXPECT_EQ(spy::state().locks, 0);
            EXPECT_EQ(one.SpriteHitPixel(&two), c.pixel);
            EXPECT_EQ(spy::state().locks, c.locks ? 2 : 0);
            EXPECT_TRUE(spy::Balanced());
        }
    }
}

// Positions far beyond int's range are still a world apart: sprites at 3e9 and 4e9 do not meet,
// and a pixel apart near 2^33 is still apart.
TEST_F(Collision, FarPositionsKeepTheirDistance) {
    const struct {
        float ax, bx;
        SDL_bool hit;
    } cases[] = {
        {3e9f, 4e9f, SDL_FALSE},
        {-3e9f, -4e9f, SDL_FALSE},
        {8589934592.0f, 8589934592.0f, SDL_TRUE},   // 2^33, the same place
        {8589934592.0f, 8589935616.0f, SDL_FALSE},  // the next float but one, 1024 further
        {3e9f, 3e9f + 256.0f, SDL_FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ax << " and " << c.bx);
        Pair p;
        p.a.SetPos(c.ax, 0);
        p.b.SetPos(c.bx, 0);
        EXPECT_EQ(p.a.SpriteHit(&p.b), c.hit);
        EXPECT_EQ(p.b.SpriteHitPixel(&p.a), c.hit);
        p.a.SetPos(0, c.ax);
        p.b.SetPos(0, c.bx);
        EXPECT_EQ(p.a.SpriteHit(&p.b), c.hit);
        EXPECT_EQ(p.a.SpriteHitPixel(&p.b), c.hit);
    }
}

// A coordinate that is not a number is truncated to 0 on its axis, in either sprite and either
// order: two 32 x 32 opaque frames then meet where a frame at 0 would meet the other one.
TEST_F(Collision, PositionsThatAreNotNumbersCountAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float ax, ay, bx, by;
        SDL_bool hit;
    } cases[] = {
        {nan, 0, -5, 0, SDL_TRUE}, {-5, 0, nan, 0, SDL_TRUE},    {0, nan, 0, 5, SDL_TRUE},
        {0, 5, 0, nan, SDL_TRUE},  {nan, nan, 33, 0, SDL_FALSE}, {nan, nan, nan, nan, SDL_TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ax << "," << c.ay << " and " << c.bx << "," << c.by);
        Pair p;
        p.a.SetPos(c.ax, c.ay);
        p.b.SetPos(c.bx, c.by);
        EXPECT_EQ(p.a.SpriteHitPixel(&p.b), c.hit);
        EXPECT_EQ(p.b.SpriteHitPixel(&p.a), c.hit);
    }
}

// Per depth: one sprite with a single opaque pixel, the other with a single opaque pixel too;
// they collide exactly when the two pixels fall on the same place.
TEST_F(Collision, SinglePixelsMeetAtEveryDepth) {
    const struct {
        int bpp;
        Uint32 key, ink;
    } depths[] = {{8, 3, 200},
                  {15, 0x7c1f, 0x03e0},
                  {16, 0xf81f, 0x07e0},
                  {24, 0xff00ff, 0x00ff00},
                  {32, 0xff00ff, 0x00ff00}};
    for (const auto& d : depths) {
        SCOPED_TRACE(::testing::Message() << d.bpp << " bits per pixel");
        for (int dx : {0, 1}) {
            SheetSprite a(KeyedSheet(40, 8, d.bpp, d.key), 40, 8);
            SheetSprite b(KeyedSheet(40, 8, d.bpp, d.key), 40, 8);
            PutPixel(a.m_Surface, 37, 5, d.ink);       // at world (47, 25)
            PutPixel(b.m_Surface, 34 + dx, 3, d.ink);  // at world (47 + dx, 25)
            a.SetPos(10.0f, 20.0f);
            b.SetPos(13.0f, 22.0f);
            EXPECT_EQ(a.SpriteHitPixel(&b), dx == 0 ? SDL_TRUE : SDL_FALSE);
            EXPECT_EQ(b.SpriteHitPixel(&a), dx == 0 ? SDL_TRUE : SDL_FALSE);
        }
    }
}

TEST_F(Collision, KeysComeFromTheSheetAsTheDepthReadsThem) {
    const struct {
        const char* what;
        int bpp;
        Uint32 pixel, key;
        SDL_bool hit;
    } cases[] = {
        // A key with bits the pixel cannot hold equals no pixel, as in SDL's blits.
        {"16 bits: a key beyond 16 bits matches nothing", 16, 0x1234, 0xffff1234, SDL_TRUE},
        {"16 bits: an ordinary key", 16, 0x1234, 0x1234, SDL_FALSE},
        {"8 bits: a key beyond 8 bits matches nothing", 8, 0x12, 0xabcdef12, SDL_TRUE},
        {"8 bits: an ordinary key", 8, 0x12, 0x12, SDL_FALSE},
        {"24 bits: a key beyond 24 bits matches nothing", 24, 0xff00ff, 0x01ff00ff, SDL_TRUE},
        {"24 bits: an ordinary key", 24, 0xff00ff, 0xff00ff, SDL_FALSE},
        {"32 bits: the top byte counts", 32, 0x01ff00ff, 0x00ff00ff, SDL_TRUE},
        {"32 bits: equal is transparent", 32, 0x01ff00ff, 0x01ff00ff, SDL_FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sheets hold nothing but the one value, wide enough for the vector paths.
        SheetSprite a(MakeSurface(48, 4, c.bpp), 48, 4);
        SheetSprite b(MakeSurface(48, 4, c.bpp), 48, 4);
        for (SheetSprite* s : {&a, &b}) {
            Fill(s->m_Surface, c.pixel);
            s->m_Surface->format->colorkey = c.key;
            s->m_ColorKey = c.pixel ^ 1;  // the sprite's own field plays no part
        }
        EXPECT_EQ(a.SpriteHitPixel(&b), c.hit);
    }
}

// Which pixels of a keyed sheet SDL_BlitSurface draws: each blitted onto two targets of its
// format filled with different values, a pixel drawn where either target changed.
std::vector<bool> DrawnBySdl(SDL_Surface* sheet) {
    std::vector<bool> drawn(static_cast<size_t>(sheet->w * sheet->h));
    for (Uint32 ground : {0x0u, 0x3u}) {
        SDL_Surface* target = MakeSurface(sheet->w, sheet->h, sheet->format->BitsPerPixel);
        if (sheet->format->palette) SDL_SetColors(target, sheet->format->palette->colors, 0, 256);
        Fill(target, ground);
        EXPECT_EQ(SDL_BlitSurface(sheet, nullptr, target, nullptr), 0);
        for (int y = 0; y < sheet->h; ++y)
            for (int x = 0; x < sheet->w; ++x)
                if (GetPixel(target, x, y) != ground) drawn[y * sheet->w + x] = true;
        SDL_FreeSurface(target);
    }
    return drawn;
}

// The pixel tests and the masks meet over exactly the pixels that SDL's blits draw of both
// frames, at every depth, for keys a pixel can hold and keys with bits it cannot (which SDL
// matches with no pixel): the key's low bits fill a third of each sheet either way.
TEST_F(Collision, KeysMatchThePixelsSdlLeavesUndrawn) {
    const struct {
        int bpp;
        Uint32 key;
    } cases[] = {
        {8, 0x5a},       {8, 0x15a},     {15, 0x1234},    {15, 0x9234},
        {15, 0x11234},   {16, 0xf81f},   {16, 0x1f81f},   {24, 0xff00ff},
        {24, 0x1ff00ff}, {32, 0xff00ff}, {32, 0x1ff00ff},
    };
    const int w = 70, h = 3;  // past a 64-column band and the vectors' bulk
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bpp << " bits, key 0x" << std::hex << c.key);
        const Uint32 held = c.key & ValueMask(c.bpp);  // the key's bits that a pixel holds
        SheetSprite a(MakeSurface(w, h, c.bpp), w, h);
        SheetSprite b(MakeSurface(w, h, c.bpp), w, h);
        int i = 0;
        bool refused = false;
        for (SheetSprite* s : {&a, &b}) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    PutPixel(s->m_Surface, x, y,
                             (x + y + i) % 3 == 0 ? held : held ^ (x % 2 ? 0x1u : 0x10u));
            refused = refused || SDL_SetColorKey(s->m_Surface, SDL_SRCCOLORKEY, c.key) != 0;
            ++i;
        }
        // sdl12-compat refuses such a key at 8 bits and cuts it to the pixel elsewhere, as SDL 2
        // does; the class keeps classic SDL 1.2's rule, which the comparison below is about. A
        // key the pixel holds must be taken.
        if (refused || (held != c.key && SDL_Linked_Version()->patch >= 50)) {
            EXPECT_NE(held, c.key) << SDL_GetError();
            continue;
        }
        const std::vector<bool> drawnA = DrawnBySdl(a.m_Surface), drawnB = DrawnBySdl(b.m_Surface);
        long both = 0;
        for (size_t p = 0; p < drawnA.size(); ++p) both += drawnA[p] && drawnB[p];
        ASSERT_GT(both, 0);
        for (bool masked : {false, true}) {
            SCOPED_TRACE(masked ? "masks" : "pixels");
            if (masked) {
                ASSERT_TRUE(a.BuildMask() && b.BuildMask());
            }
            EXPECT_EQ(a.SpriteHitArea(&b), both);
            EXPECT_EQ(a.SpriteHitPixel(&b), SDL_TRUE);
        }
    }
}

TEST_F(Collision, KeyingSwitchedOffStillKeys) {
    Pair p;
    p.a.SetColorKey();  // the whole of a is its key colour
    p.a.m_Surface->flags &= ~SDL_SRCCOLORKEY;
    EXPECT_EQ(p.a.m_Surface->format->colorkey, 0x112233u);
    EXPECT_EQ(p.a.SpriteHitPixel(&p.b), SDL_FALSE);
}

TEST_F(Collision, OverlapStaysInsideBothFrames) {
    // A 64 x 16 bar crossing a 16 x 64 one: each sheet is opaque only outside its own frame's
    // crossing, and the neighbouring frames of the sheets are opaque everywhere.
    SheetSprite wide(KeyedSheet(128, 16, 32, 0), 64, 16);
    SheetSprite tall(KeyedSheet(32, 64, 32, 0), 16, 64);
    FillRect(wide.m_Surface, 64, 0, 64, 16, 0x111111);  // frame 1
    FillRect(tall.m_Surface, 16, 0, 16, 64, 0x222222);  // frame 1
    FillRect(wide.m_Surface, 0, 0, 24, 16, 0x333333);   // frame 0, left of the crossing
    FillRect(tall.m_Surface, 0, 40, 16, 24, 0x444444);  // frame 0, below it
    wide.SetPos(0, 24);
    tall.SetPos(24, 0);
    EXPECT_EQ(wide.SpriteHit(&tall), SDL_TRUE);
    EXPECT_EQ(wide.SpriteHitPixel(&tall), SDL_FALSE);
    EXPECT_EQ(tall.SpriteHitPixel(&wide), SDL_FALSE);
    PutPixel(wide.m_Surface, 24 + 15, 15, 0x555555);  // the crossing's last pixel
    PutPixel(tall.m_Surface, 15, 24 + 15, 0x666666);
    EXPECT_EQ(wide.SpriteHitPixel(&tall), SDL_TRUE);
}

TEST_F(Collision, SharedSheetIsLockedOnce) {
    SheetSprite owner(KeyedSheet(64, 32, 16, 0xf81f), 32, 32);
    FillRect(owner.m_Surface, 32, 0, 32, 32, 0x07e0);  // frame 1 opaque, frame 0 clear
    Vexlet sharer(&owner);
    sharer.m_Frame = 1;
    owner.SetPos(4, 4);
    EXPECT_EQ(owner.SpriteHitPixel(&sharer), SDL_FALSE);
    EXPECT_EQ(spy::state().locks, 1);
    EXPECT_EQ(spy::state().unlocks, 1);
    owner.m_Frame = 1;
    EXPECT_EQ(sharer.SpriteHitPixel(&owner), SDL_TRUE);
    EXPECT_EQ(spy::state().locks, 2);
}

TEST_F(Collision, FailedLocksLeaveNothingLocked) {
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing == 1 ? "left lock fails" : "right lock fails");
        Pair p;
        p.b.SetPos(10, 10);  // b is the right one
        spy::Reset();
        spy::state().failLockAt = failing;
        EXPECT_EQ(p.a.SpriteHitPixel(&p.b), SDL_FALSE);
        EXPECT_TRUE(spy::Balanced());
        EXPECT_EQ(spy::state().locks, failing - 1);
        EXPECT_EQ(spy::state().unlocks, failing - 1);
        EXPECT_EQ(p.a.SpriteHitPixel(&p.b), SDL_TRUE);  // and it works again afterwards
    }
}

TEST_F(Collision, ImpossibleFramesAreRefusedUnread) {
    const struct {
        const char* what;
        void (*spoil)(SheetSprite& a, Vexlet& b);
    } cases[] = {
        {"no sheet", [](SheetSprite&, Vexlet& b) { b.m_Surface = nullptr; }},
        {"zero frame width", [](SheetSprite& a, Vexlet&) { a.m_BlockWidth = 0; }},
        {"negative frame height", [](SheetSprite&, Vexlet& b) { b.m_BlockHeight = -4; }},
        {"sheet narrower than a frame", [](SheetSprite& a, Vexlet&) { a.m_PixelWidth = 16; }},
        {"negative frame", [](SheetSprite& a, Vexlet&) { a.m_Frame = -1; }},
        {"frame below the sheet", [](SheetSprite&, Vexlet& b) { b.m_Frame = 2; }},
        {"sheet width overstated",
         [](SheetSprite& a, Vexlet&) { a.m_PixelWidth = 64, a.m_Frame = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p;
        p.b.SetPos(8, 8);
        SDL_Surface* bSheet = p.b.m_Surface;
        c.spoil(p.a, p.b);
        spy::Reset();
        EXPECT_EQ(p.a.SpriteHitPixel(&p.b), SDL_FALSE);
        EXPECT_EQ(p.b.SpriteHitPixel(&p.a), SDL_FALSE);
        EXPECT_EQ(spy::state().locks, 0);
        p.b.m_Surface = bSheet;  // freed by its owner as usual
    }
    Pair p;
    EXPECT_EQ(p.a.SpriteHitPixel(nullptr), SDL_FALSE);
    EXPECT_EQ(p.a.SpriteHit(nullptr), SDL_FALSE);

    SheetSprite deep(KeyedSheet(32, 32, 32, 0), 32, 32);
    SheetSprite shallow(KeyedSheet(32, 32, 16, 0), 32, 32);
    Fill(deep.m_Surface, 1);
    Fill(shallow.m_Surface, 1);
    spy::Reset();
    EXPECT_EQ(deep.SpriteHitPixel(&shallow), SDL_FALSE);
    EXPECT_EQ(spy::state().locks, 0);
}

TEST_F(Collision, UnsupportedDepthIsNoHit) {
    Pair p;
    p.a.m_Surface->format->BitsPerPixel = 12;  // no sheet of SDL's has it; restored below
    p.b.m_Surface->format->BitsPerPixel = 12;
    EXPECT_EQ(p.a.SpriteHitPixel(&p.b), SDL_FALSE);
    EXPECT_EQ(spy::state().locks, 0);
    p.a.m_Surface->format->BitsPerPixel = 32;
    p.b.m_Surface->format->BitsPerPixel = 32;
}

// ---- Against a brute-force check of every pixel of the two rectangles' intersection ----

// Wide frames nearly on top of each other, with few opaque pixels, so that long rows are scanned
// whole by the vector and word loops and their tails, at every depth.
TEST_F(Collision, WideOverlapsAgreeWithABruteForceCheck) {
    RandomSprites random(8);
    auto uniform = [&](int lo, int hi) { return random.Uniform(lo, hi); };
    const auto& depths = testing_sdl::kDepths;
    int hits = 0;
    for (int round = 0; round < 300; ++round) {
        const int bpp = depths[round % testing_sdl::kDepthCount];
        const int w = uniform(64, 300), h = uniform(1, 6);
        auto make = [&] {
            const Uint32 key = 0x12345678u & ValueMask(bpp);
            SDL_Surface* s = KeyedSheet(w + uniform(0, 3), h, bpp, key);
            for (int i = uniform(0, 30); i > 0; --i)
                PutPixel(s, uniform(0, w - 1), uniform(0, h - 1), key ^ 1);
            return new SheetSprite(s, w, h);
        };
        std::unique_ptr<SheetSprite> a(make()), b(make());
        b->SetPos(static_cast<float>(uniform(-3, 3)), static_cast<float>(uniform(-1, 1)));
        const bool expected = BruteForce(*a, *b);
        hits += expected;
        ASSERT_EQ(a->SpriteHitPixel(b.get()), expected ? SDL_TRUE : SDL_FALSE) << "round " << round;
        ASSERT_EQ(b->SpriteHitPixel(a.get()), expected ? SDL_TRUE : SDL_FALSE) << "round " << round;
    }
    EXPECT_GT(hits, 10);
    EXPECT_LT(hits, 290);
}

TEST_F(Collision, AgreesWithABruteForceCheck) {
    RandomSprites make(20261222, {0, 3, true});
    const auto& depths = testing_sdl::kDepths;
    int hits = 0;
    const int kRounds = 3000;
    for (int round = 0; round < kRounds; ++round) {
        const int bpp = depths[make.Uniform(0, testing_sdl::kDepthCount - 1)];
        auto makeSprite = [&] {
            SheetSprite* v = make.Sprite(bpp);
            v->SetPos(make.Uniform(-200, 400) / 10.0f, make.Uniform(-200, 300) / 10.0f);
            return v;
        };
        SheetSprite* a = makeSprite();
        Vexlet* b;
        SheetSprite* owner = nullptr;
        if (make.Uniform(0, 4) == 0) {
            b = new Vexlet(a);  // sharing a's sheet
            b->m_Frame = make.Uniform(0, 100) % (a->m_PixelWidth / a->m_BlockWidth *
                                                 (a->m_PixelHeight / a->m_BlockHeight));
            b->SetPos(make.Uniform(-200, 400) / 10.0f, make.Uniform(-200, 300) / 10.0f);
        } else {
            b = owner = makeSprite();
        }
        if (make.Uniform(0, 9) == 0) b->m_PosX = a->m_PosX;  // equal positions
        const bool expected = BruteForce(*a, *b);
        hits += expected;
        ASSERT_EQ(a->SpriteHitPixel(b), expected ? SDL_TRUE : SDL_FALSE) << "round " << round;
        ASSERT_EQ(b->SpriteHitPixel(a), expected ? SDL_TRUE : SDL_FALSE) << "round " << round;
        ASSERT_EQ(a->SpriteHit(b), b->SpriteHit(a)) << "round " << round;
        if (expected) {
            ASSERT_EQ(a->SpriteHit(b), SDL_TRUE) << "round " << round;
        }
        if (owner != b) delete b;
        delete owner;
        delete a;
    }
    // Both answers must have been exercised plenty.
    EXPECT_GT(hits, kRounds / 10);
    EXPECT_LT(hits, kRounds * 9 / 10);
}

}  // namespace
