// Colour keys, alpha and the drop shadow.
#include <gtest/gtest.h>

#include "Vexlet.h"
#include "sdl_spy.h"
#include "surfaces.h"

using namespace testing_sdl;

namespace {

class Shadow : public spy::Test {};

// Keys a surface with run-length acceleration and blits it once, which encodes it: from then on
// its pixels may be read only while it is locked.
void RunLengthEncode(SDL_Surface* s, Uint32 key) {
    SDL_SetColorKey(s, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
    SDL_Surface* t = MakeSurface(s->w, s->h, 32);
    SDL_BlitSurface(s, nullptr, t, nullptr);
    SDL_FreeSurface(t);
}

struct Depth {
    int bpp;
    Uint32 topLeft;  // a raw pixel value at that depth
};

TEST_F(Shadow, KeyFromTheTopLeftPixelAtEveryDepth) {
    const Depth depths[] = {
        {8, 0x9c}, {15, 0x7abc}, {16, 0xbeef}, {24, 0xa1b2c3}, {32, 0xd1e2f3a4}};
    for (const Depth& d : depths) {
        SCOPED_TRACE(::testing::Message() << d.bpp << " bits per pixel");
        SDL_Surface* sheet = MakeSurface(3, 2, d.bpp);
        Fill(sheet, 0);
        PutPixel(sheet, 0, 0, d.topLeft);
        SheetSprite v(sheet, 3, 2);
        v.SetColorKey();
        EXPECT_EQ(v.m_ColorKey, d.topLeft);
        EXPECT_EQ(sheet->format->colorkey, d.topLeft);
        EXPECT_EQ(sheet->flags & (SDL_SRCCOLORKEY | SDL_RLEACCELOK), Uint32(SDL_SRCCOLORKEY));
    }
}

TEST_F(Shadow, KeyFromAColourIsMappedToTheSheet) {
    SDL_Surface* sheet = MakeSurface(4, 4, 16);
    SheetSprite v(sheet, 4, 4);
    v.SetColorKey(255, 0, 255);
    EXPECT_EQ(v.m_ColorKey, 0xf81fu);
    EXPECT_EQ(sheet->format->colorkey, 0xf81fu);
    EXPECT_TRUE(sheet->flags & SDL_SRCCOLORKEY);
}

TEST_F(Shadow, KeyingThroughOneSharerKeysTheSheetForAll) {
    SDL_Surface* sheet = MakeSurface(4, 4, 32);
    Fill(sheet, 0x123456);
    SheetSprite owner(sheet, 4, 4);
    Vexlet sharer(&owner);
    sharer.SetColorKey();
    EXPECT_EQ(sheet->format->colorkey, 0x123456u);
    EXPECT_EQ(sharer.m_ColorKey, 0x123456u);
    EXPECT_EQ(owner.m_ColorKey, 0u);
    // The owner's shadow still uses its own key (0), so the whole sheet casts a shadow.
    ASSERT_EQ(owner.InitShadow(0, 0, 50, 255), SDL_TRUE);
    EXPECT_EQ(GetPixel(owner.m_Shadow, 0, 0), owner.m_ShadowValue);
}

// Sheet: the key on the left half, other values on the right half.
TEST_F(Shadow, SilhouetteAtEveryDepth) {
    const Depth depths[] = {{8, 7}, {16, 0xf81f}, {24, 0xff00ff}, {32, 0xff00ff}};
    for (const Depth& d : depths) {
        SCOPED_TRACE(::testing::Message() << d.bpp << " bits per pixel");
        SDL_Surface* sheet = MakeSurface(6, 3, d.bpp);
        Fill(sheet, d.topLeft);
        PutPixel(sheet, 3, 0, 1);
        PutPixel(sheet, 4, 1, d.topLeft ^ 0x10);
        PutPixel(sheet, 5, 2, 0);
        SheetSprite v(sheet, 6, 3);
        v.SetColorKey();
        ASSERT_EQ(v.InitShadow(4, -2, 200, 300), SDL_TRUE);

        SDL_Surface* s = v.m_Shadow;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 6);
        EXPECT_EQ(s->h, 3);
        EXPECT_EQ(s->format->BitsPerPixel, d.bpp);
        EXPECT_EQ(s->format->Rmask, sheet->format->Rmask);
        EXPECT_EQ(s->format->Gmask, sheet->format->Gmask);
        EXPECT_EQ(s->format->Bmask, sheet->format->Bmask);
        EXPECT_EQ(v.m_ShadowValue, SDL_MapRGB(sheet->format, 200, 200, 200));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool key = GetPixel(sheet, x, y) == d.topLeft;
                EXPECT_EQ(GetPixel(s, x, y), key ? d.topLeft : v.m_ShadowValue) << x << "," << y;
            }
        EXPECT_EQ(v.m_ShadowAlpha, 300u);
        EXPECT_EQ(s->format->alpha, 44);  // 300 & 0xff
        EXPECT_TRUE(s->flags & SDL_SRCALPHA);
        EXPECT_TRUE(s->flags & SDL_SRCCOLORKEY);
        EXPECT_EQ(s->format->colorkey, d.topLeft);
        EXPECT_EQ(v.m_ShadowOffsetX, 4);
        EXPECT_EQ(v.m_ShadowOffsetY, -2);
        EXPECT_EQ(v.m_Shadowed, SDL_TRUE);
    }
}

TEST_F(Shadow, TwentyFourBitRowsStopAtTheirLastPixel) {
    // Width 5 at 3 bytes: 15 bytes of pixels in a 16-byte row.
    SDL_Surface* sheet = MakeSurface(5, 4, 24);
    ASSERT_GT(sheet->pitch, 15);
    Fill(sheet, 0x00ff00);
    PutPixel(sheet, 4, 3, 0x123456);
    for (int y = 0; y < 4; ++y) PixelAddress(sheet, 0, y)[15] = 0xff;  // padding, not a pixel
    SheetSprite v(sheet, 5, 4);
    v.SetColorKey();
    ASSERT_EQ(v.InitShadow(0, 0, 10, 255), SDL_TRUE);
    const Uint32 grey = v.m_ShadowValue & 0xffffff;
    EXPECT_EQ(GetPixel(v.m_Shadow, 4, 3), grey);
    EXPECT_EQ(GetPixel(v.m_Shadow, 3, 3), 0x00ff00u);
    EXPECT_EQ(GetPixel(v.m_Shadow, 4, 2), 0x00ff00u);
    for (int y = 0; y < 4; ++y)
        for (int i = 15; i < v.m_Shadow->pitch; ++i)
            EXPECT_EQ(PixelAddress(v.m_Shadow, 0, y)[i], 0) << "row " << y << " byte " << i;
}

TEST_F(Shadow, WithoutAKeyOnlyZeroPixelsStayTransparent) {
    SDL_Surface* sheet = MakeSurface(2, 1, 32);
    PutPixel(sheet, 0, 0, 0);
    PutPixel(sheet, 1, 0, 0x777777);
    SheetSprite v(sheet, 2, 1);
    ASSERT_EQ(v.InitShadow(1, 1, 90, 100), SDL_TRUE);
    EXPECT_EQ(GetPixel(v.m_Shadow, 0, 0), 0u);
    EXPECT_EQ(GetPixel(v.m_Shadow, 1, 0), v.m_ShadowValue);
    EXPECT_FALSE(sheet->flags & SDL_SRCCOLORKEY);
}

TEST_F(Shadow, AGreyEqualToTheKeyCastsNothing) {
    SDL_Surface* sheet = MakeSurface(4, 4, 32);
    Fill(sheet, 0x808080);
    PutPixel(sheet, 2, 2, 0x00ff00);
    SheetSprite v(sheet, 4, 4);
    v.SetColorKey(0x80, 0x80, 0x80);
    ASSERT_EQ(v.InitShadow(0, 0, 0x80, 255), SDL_TRUE);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(v.m_Shadow, x, y), 0x808080u);
}

TEST_F(Shadow, IsASnapshotOfKeyAndSheet) {
    SDL_Surface* sheet = MakeSurface(2, 1, 16);
    PutPixel(sheet, 0, 0, 0x1111);
    PutPixel(sheet, 1, 0, 0x2222);
    SheetSprite v(sheet, 2, 1);
    v.SetColorKey();
    ASSERT_EQ(v.InitShadow(0, 0, 60, 255), SDL_TRUE);
    PutPixel(sheet, 0, 0, 0x2222);
    v.SetColorKey();
    EXPECT_EQ(sheet->format->colorkey, 0x2222u);
    EXPECT_EQ(v.m_Shadow->format->colorkey, 0x1111u);
    EXPECT_EQ(GetPixel(v.m_Shadow, 0, 0), 0x1111u);
    EXPECT_EQ(GetPixel(v.m_Shadow, 1, 0), v.m_ShadowValue);
}

TEST_F(Shadow, EightBitShadowUsesTheSheetPalette) {
    SDL_Surface* sheet = MakeSurface(2, 2, 8);
    Fill(sheet, 0);
    SheetSprite v(sheet, 2, 2);
    v.SetColorKey(255, 255, 255);
    ASSERT_EQ(v.InitShadow(0, 0, 200, 255), SDL_TRUE);
    ASSERT_NE(v.m_Shadow->format->palette, nullptr);
    Uint8 r, g, b;
    SDL_GetRGB(GetPixel(v.m_Shadow, 0, 0), v.m_Shadow->format, &r, &g, &b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 200);
    EXPECT_EQ(b, 200);
}

TEST_F(Shadow, OffsetMovesWithoutRebuilding) {
    SheetSprite v(MakeSurface(4, 4, 32), 4, 4);
    ASSERT_EQ(v.InitShadow(4, 4, 200, 125), SDL_TRUE);
    SDL_Surface* shadow = v.m_Shadow;
    v.SetShadowOffset(-3, 7);
    EXPECT_EQ(v.m_ShadowOffsetX, -3);
    EXPECT_EQ(v.m_ShadowOffsetY, 7);
    EXPECT_EQ(v.m_Shadow, shadow);
    ASSERT_EQ(v.InitShadow(1, 2, 200, 125), SDL_TRUE);
    EXPECT_EQ(v.m_ShadowOffsetX, 1);
    EXPECT_EQ(v.m_ShadowOffsetY, 2);
    EXPECT_EQ(spy::state().frees[shadow], 1);  // the replaced shadow is released
}

TEST_F(Shadow, FailedInitShadowKeepsTheEarlierShadow) {
    for (bool unsupportedDepth : {false, true}) {
        SCOPED_TRACE(unsupportedDepth ? "15-bit sheet" : "no surface for the shadow");
        SDL_Surface* sheet = MakeSurface(4, 4, unsupportedDepth ? 15 : 32);
        Fill(sheet, 0x1234);
        SheetSprite v(sheet, 4, 4);
        // An earlier shadow, built the ordinary way (a 15-bit sheet can have none).
        SDL_Surface* earlier = nullptr;
        if (!unsupportedDepth) {
            ASSERT_EQ(v.InitShadow(2, 3, 100, 90), SDL_TRUE);
            earlier = v.m_Shadow;
        }
        const SDL_bool shadowed = v.m_Shadowed;
        spy::state().failCreateRGB = !unsupportedDepth;
        EXPECT_EQ(v.InitShadow(9, 9, 50, 10), SDL_FALSE);
        spy::Reset();
        EXPECT_EQ(v.m_Shadow, earlier);
        EXPECT_EQ(v.m_Shadowed, shadowed);
        if (earlier) {
            EXPECT_EQ(v.m_ShadowOffsetX, 2);
            EXPECT_EQ(v.m_ShadowOffsetY, 3);
            EXPECT_EQ(v.m_ShadowAlpha, 90u);
            EXPECT_EQ(earlier->format->alpha, 90);
        }
    }
}

TEST_F(Shadow, RunLengthEncodedSheetIsLockedForItsPixels) {
    SDL_Surface* sheet = MakeSurface(4, 4, 32);
    Fill(sheet, 0x00ff00);
    PutPixel(sheet, 1, 1, 0x0000ff);
    RunLengthEncode(sheet, 0x00ff00);
    // The compatibility SDL 1.2 keeps such sheets directly addressable.
    if (!SDL_MUSTLOCK(sheet)) GTEST_SKIP() << "this SDL does not encode sheets in place";
    SheetSprite v(sheet, 4, 4);

    v.SetColorKey();
    EXPECT_EQ(v.m_ColorKey, 0x00ff00u);
    ASSERT_EQ(v.InitShadow(0, 0, 100, 128), SDL_TRUE);
    EXPECT_EQ(GetPixel(v.m_Shadow, 1, 1), v.m_ShadowValue);
    EXPECT_EQ(GetPixel(v.m_Shadow, 0, 0), 0x00ff00u);
    EXPECT_TRUE(spy::Balanced());
    EXPECT_GT(spy::state().locks, 0);

    // When the lock fails, SetColorKey() changes nothing and InitShadow keeps the shadow.
    RunLengthEncode(sheet, 0x00ff00);
    ASSERT_TRUE(SDL_MUSTLOCK(sheet));
    SDL_Surface* shadow = v.m_Shadow;
    v.m_ColorKey = 5;
    spy::state().failLockAt = 1;
    v.SetColorKey();
    EXPECT_EQ(v.m_ColorKey, 5u);
    EXPECT_EQ(sheet->format->colorkey, 0x00ff00u);
    spy::state().failLockAt = 1;
    EXPECT_EQ(v.InitShadow(7, 7, 10, 20), SDL_FALSE);
    EXPECT_EQ(v.m_Shadow, shadow);
    EXPECT_EQ(v.m_ShadowOffsetX, 0);
    EXPECT_TRUE(spy::Balanced());
}

TEST_F(Shadow, AlphaOfTheSheetFromItsLowEightBits) {
    SDL_Surface* sheet = MakeSurface(2, 2, 32);
    SheetSprite v(sheet, 2, 2);
    v.SetAlphaValue(256);
    EXPECT_EQ(v.m_AlphaValue, 256u);
    EXPECT_EQ(sheet->format->alpha, 0);
    EXPECT_TRUE(sheet->flags & SDL_SRCALPHA);
    v.SetAlphaValue(0x1a0);
    EXPECT_EQ(sheet->format->alpha, 0xa0);
}

TEST_F(Shadow, WithoutASheetNothingChanges) {
    Vexlet v;
    v.m_ColorKey = 3;
    v.SetColorKey();
    v.SetColorKey(1, 2, 3);
    v.SetAlphaValue(77);
    EXPECT_EQ(v.m_ColorKey, 3u);
    EXPECT_EQ(v.m_AlphaValue, 0u);
    EXPECT_EQ(v.InitShadow(4, 4, 200, 125), SDL_FALSE);
    EXPECT_EQ(v.m_Shadowed, SDL_FALSE);
    EXPECT_EQ(v.m_ShadowOffsetX, 0);
}

}  // namespace
