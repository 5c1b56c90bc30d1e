// Draw, observed through the pixels it leaves on a target surface.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "Vexlet.h"
#include "sdl_spy.h"
#include "surfaces.h"

using namespace testing_sdl;

namespace {

constexpr Uint32 kBackground = 0xabcdef;

// Each pixel of the sheet holds its own sheet coordinates, so a drawn pixel tells where it came
// from: value = x | y << 12 (plus 1, so that no pixel equals 0).
Uint32 Coord(int x, int y) { return (Uint32(x) | Uint32(y) << 12) + 1; }

SDL_Surface* CoordinateSheet(int w, int h) {
    SDL_Surface* s = MakeSurface(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PutPixel(s, x, y, Coord(x, y));
    return s;
}

struct Target {
    SDL_Surface* s;
    explicit Target(int w = 64, int h = 64, int bpp = 32) : s(MakeSurface(w, h, bpp)) {
        Fill(s, kBackground);
    }
    ~Target() { SDL_FreeSurface(s); }
    bool Untouched() const {
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                if (GetPixel(s, x, y) != kBackground) return false;
        return true;
    }
};

TEST(Draw, FramesAreTakenRowByRow) {
    struct {
        int sheetWidth, frame, srcX, srcY;
    } cases[] = {
        // 8 frames per row
        {256, 0, 0, 0},
        {256, 7, 224, 0},
        {256, 8, 0, 32},
        {256, 21, 160, 64},
        // 3 frames per row: the last 4 columns hold no frame
        {100, 3, 0, 32},
        {100, 2, 64, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sheet " << c.sheetWidth << ", frame " << c.frame);
        SheetSprite v(CoordinateSheet(c.sheetWidth, 96), 32, 32);
        v.m_Frame = c.frame;
        Target t;
        v.Draw(t.s, 0, 0);
        EXPECT_EQ(GetPixel(t.s, 0, 0), Coord(c.srcX, c.srcY));
        EXPECT_EQ(GetPixel(t.s, 31, 31), Coord(c.srcX + 31, c.srcY + 31));
        EXPECT_EQ(GetPixel(t.s, 32, 0), kBackground);
        EXPECT_EQ(GetPixel(t.s, 0, 32), kBackground);
    }
}

TEST(Draw, PositionLessWorldOffsetTruncatedTowardZero) {
    struct {
        float x, y;
        long worldX, worldY;
        int atX, atY;  // where the frame's top-left lands; may be off the target
    } cases[] = {
        {100.0f, 50.0f, 30, 20, 70, 30},
        {10.0f, 20.0f, -50, -10, 10, 20},  // negative world offsets count as 0
        {12.9f, 3.99f, 0, 0, 12, 3},
        {-0.7f, -0.7f, 0, 0, 0, 0},
        {-1.5f, 2.0f, 0, 0, -1, 2},
        {5.5f, 6.5f, 2, 3, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "pos " << c.x << "," << c.y << " world " << c.worldX << "," << c.worldY);
        SheetSprite v(CoordinateSheet(16, 16), 16, 16);
        v.SetPos(c.x, c.y);
        Target t(128, 128);
        v.Draw(t.s, c.worldX, c.worldY);
        // The target pixel at (1, 1) inside the frame, and the first pixel after it.
        const int px = c.atX + 1, py = c.atY + 1;
        EXPECT_EQ(GetPixel(t.s, px, py), Coord(1, 1));
        EXPECT_EQ(GetPixel(t.s, c.atX + 16, py), kBackground);
        if (c.atX > 0) {
            EXPECT_EQ(GetPixel(t.s, c.atX - 1, py), kBackground);
        }
    }
}

TEST(Draw, KeyedPixelsLeaveTheTargetAtEveryDepth) {
    for (int bpp : testing_sdl::kDepths) {
        SCOPED_TRACE(::testing::Message() << bpp << " bits per pixel");
        SDL_Surface* sheet = MakeSurface(8, 8, bpp);
        // Greys, so that the 8-bit grey palette tells them apart too.
        const Uint32 key = SDL_MapRGB(sheet->format, 250, 250, 250);
        const Uint32 ink = SDL_MapRGB(sheet->format, 10, 10, 10);
        const Uint32 back = SDL_MapRGB(sheet->format, 128, 128, 128);
        Fill(sheet, key);
        FillRect(sheet, 2, 3, 3, 2, ink);
        SheetSprite v(sheet, 8, 8);
        v.SetColorKey();
        EXPECT_EQ(v.m_ColorKey, key);
        v.SetPos(4.0f, 4.0f);

        SDL_Surface* t = MakeSurface(16, 16, bpp);
        Fill(t, back);
        v.Draw(t, 0, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool inked = x >= 6 && x < 9 && y >= 7 && y < 9;
                ASSERT_EQ(GetPixel(t, x, y), inked ? ink : back) << x << "," << y;
            }
        SDL_FreeSurface(t);
    }
}

TEST(Draw, ShadowIsDrawnFirstAtItsOffset) {
    SDL_Surface* sheet = MakeSurface(8, 8, 32);
    const Uint32 key = SDL_MapRGB(sheet->format, 255, 0, 255);
    const Uint32 red = SDL_MapRGB(sheet->format, 255, 0, 0);
    Fill(sheet, key);
    FillRect(sheet, 2, 2, 4, 4, red);
    SheetSprite v(sheet, 8, 8);
    v.SetColorKey();
    ASSERT_EQ(v.InitShadow(3, 3, 200, 128), SDL_TRUE);
    v.SetPos(10.0f, 20.0f);

    SDL_Surface* t = MakeSurface(32, 40, 32);
    Fill(t, 0);
    v.Draw(t, 0, 0);
    auto grey = [&](int x, int y) {
        Uint8 r, g, b;
        SDL_GetRGB(GetPixel(t, x, y), t->format, &r, &g, &b);
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, b);
        return int(r);
    };
    // The sprite covers its own shadow where they overlap.
    EXPECT_EQ(GetPixel(t, 12, 22), red);
    EXPECT_EQ(GetPixel(t, 15, 25), red);
    // The shadow alone: grey 200 at alpha 128 over black, 4 pixels wide from (15, 25).
    EXPECT_NEAR(grey(16, 26), 100, 3);
    EXPECT_NEAR(grey(18, 28), 100, 3);
    EXPECT_EQ(GetPixel(t, 19, 28), 0u);
    EXPECT_EQ(GetPixel(t, 11, 21), 0u);
    SDL_FreeSurface(t);

    // Without a shadow only the frame is drawn.
    v.m_Shadowed = SDL_FALSE;
    t = MakeSurface(32, 40, 32);
    Fill(t, 0);
    v.Draw(t, 0, 0);
    EXPECT_EQ(GetPixel(t, 15, 25), red);
    EXPECT_EQ(GetPixel(t, 16, 26), 0u);
    SDL_FreeSurface(t);
}

TEST(Draw, NothingToAddressDrawsNothing) {
    struct {
        const char* what;
        int blockW, blockH;
    } cases[] = {
        {"zero width", 0, 8},
        {"zero height", 8, 0},
        {"negative width", -8, 8},
        {"frame wider than the sheet", 17, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SheetSprite v(CoordinateSheet(16, 16), c.blockW, c.blockH);
        Target t;
        v.Draw(t.s, 0, 0);
        EXPECT_TRUE(t.Untouched());
    }
    Vexlet none;
    none.m_BlockWidth = none.m_BlockHeight = 8;
    Target t;
    none.Draw(t.s, 0, 0);
    EXPECT_TRUE(t.Untouched());
}

// Frame numbers past the sheet, in either direction, draw nothing; the collision test says the
// same frames do not exist. 8192 and 16384 are multiples of 2^13: through a 16-bit wrap of the
// cell's place they would land back on frame 0.
TEST(Draw, FramesOutsideTheSheetDrawNothing) {
    for (int frame : {4, 5, 8192, 8193, 16384, -1, -32768, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(frame);
        SheetSprite v(CoordinateSheet(32, 32), 16, 16);  // 2 x 2 frames
        ASSERT_EQ(v.InitShadow(1, 1, 100, 200), SDL_TRUE);
        v.m_Frame = frame;
        Target t;
        v.Draw(t.s, 0, 0);
        EXPECT_TRUE(t.Untouched());
        Vexlet other(&v);
        EXPECT_EQ(v.SpriteHitPixel(&other), SDL_FALSE);
    }
    SheetSprite v(CoordinateSheet(32, 32), 16, 16);
    v.m_Frame = 3;  // the last one is still drawn
    Target t;
    v.Draw(t.s, 0, 0);
    EXPECT_EQ(GetPixel(t.s, 0, 0), Coord(16, 16));
}

// The bytes of a surface's pixels, to see that nothing wrote them.
std::vector<Uint8> Bytes(const SDL_Surface* s) {
    const Uint8* p = static_cast<const Uint8*>(s->pixels);
    return std::vector<Uint8>(p, p + s->pitch * s->h);
}

// Without a target there is nothing to blit onto or paint: no blit, with or without a mask, and
// neither the sheet nor the shadow written.
TEST(Draw, NoTargetDrawsNothing) {
    for (bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "with a mask" : "without a mask");
        SheetSprite v(CoordinateSheet(16, 16), 16, 16);
        v.SetColorKey();
        ASSERT_EQ(v.InitShadow(1, 1, 100, 200), SDL_TRUE);
        if (masked) {
            ASSERT_EQ(v.BuildMask(), SDL_TRUE);
        }
        const std::vector<Uint8> sheet = Bytes(v.m_Surface), shadow = Bytes(v.m_Shadow);
        spy::Reset();
        v.Draw(nullptr, 0, 0);
        EXPECT_EQ(spy::state().blits, 0);
        EXPECT_EQ(spy::state().locks, 0);
        EXPECT_EQ(Bytes(v.m_Surface), sheet);
        EXPECT_EQ(Bytes(v.m_Shadow), shadow);
        // With a target the same sprite does draw, through SDL's blits when it has no mask.
        Target t;
        v.Draw(t.s, 0, 0);
        EXPECT_FALSE(t.Untouched());
        if (!masked) {
            EXPECT_EQ(spy::state().blits, 2);
        }
    }
}

TEST(Draw, FarAwaySpriteDoesNotWrapOntoTheTarget) {
    // 65546 and -65526 have the low 16 bits of 10: without the range check the frame would land
    // at x 10.
    for (float x : {65546.0f, -65526.0f, 1e30f}) {
        SCOPED_TRACE(x);
        SheetSprite v(CoordinateSheet(16, 16), 16, 16);
        v.SetPos(x, 10.0f);
        ASSERT_EQ(v.InitShadow(2, 2, 100, 200), SDL_TRUE);
        Target t;
        v.Draw(t.s, 0, 0);
        EXPECT_TRUE(t.Untouched());
    }
    {
        SheetSprite v(CoordinateSheet(16, 16), 16, 16);
        Target t;
        v.Draw(t.s, LONG_MAX, LONG_MAX);
        v.SetPos(-3e9f, 0.0f);
        v.Draw(t.s, LONG_MAX, 0);
        EXPECT_TRUE(t.Untouched());
    }
    SheetSprite v(CoordinateSheet(16, 16), 16, 16);
    v.SetPos(100000.0f, 10.0f);
    Target t;
    v.Draw(t.s, 100000 - 10, 0);  // a far world brought into view
    EXPECT_EQ(GetPixel(t.s, 10, 10), Coord(0, 0));
}

}  // namespace
