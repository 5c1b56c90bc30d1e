// Colour keys, alpha and the drop shadow.
#include <gtest/gtest.h>

#include "Vexlet.h"
#include "sdl_spy.h"
#include "surfaces.h"

using namespace testing_sdl;

namespace {

// The base fixture checks the locks after each test. A Reset() inside a test forgets the locks
// counted so far, so only later ones are then checked.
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
    // The bytes of each value differ and none is zero, so a read of the wrong width or byte order
    // gives another key.
    const Depth depths[] = {
        {8, 0x9c}, {15, 0x7abc}, {16, 0xbeef}, {24, 0xa1b2c3}, {32, 0xd1e2f3a4}};
    for (const Depth& d : depths) {
        SCOPED_TRACE(::testing::Message() << d.bpp << " bits per pixel");
        SDL_Surface* sheet = MakeSurface(3, 2, d.bpp);
        Fill(sheet, 0);
        PutPixel(sheet, 0, 0, d.topLeft);
        // The sprite owns the sheet from here on, so the test does not free it and may look at it
        // only while the sprite lives.
        SheetSprite v(sheet, 3, 2);
        v.SetColorKey();
        EXPECT_EQ(v.m_ColorKey, d.topLeft);
        EXPECT_EQ(sheet->format->colorkey, d.topLeft);
        // Masking with both flags checks two things at once: the key is switched on, and
        // run-length acceleration is not.
        EXPECT_EQ(sheet->flags & (SDL_SRCCOLORKEY | SDL_RLEACCELOK), Uint32(SDL_SRCCOLORKEY));
    }
}

TEST_F(Shadow, KeyFromAColourIsMappedToTheSheet) {
    SDL_Surface* sheet = MakeSurface(4, 4, 16);
    SheetSprite v(sheet, 4, 4);
    v.SetColorKey(255, 0, 255);
    // In 5-6-5 bits, red 255 becomes 31 << 11 = 0xf800, green 0 adds nothing and blue 255 becomes
    // 31 = 0x1f, together 0xf81f.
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
    // The key in the format belongs to the shared sheet, but m_ColorKey belongs to each sprite and
    // records only what that sprite set. A zero there does not mean that the sheet has no key.
    EXPECT_EQ(owner.m_ColorKey, 0u);
}

// The second car: one sprite keys the sheet, another shares it and casts its own shadow. Both
// shadows follow the sheet's key, whichever sprite set it.
TEST_F(Shadow, EverySpriteOnAKeyedSheetShadowsByItsKey) {
    SDL_Surface* sheet = MakeSurface(4, 4, 32);
    Fill(sheet, 0x123456);
    PutPixel(sheet, 2, 1, 0xabcdef);
    SheetSprite first(sheet, 4, 4);
    first.SetColorKey();
    Vexlet second(&first);
    // With its own member still 0, the second sprite can get the right key for its shadow only
    // from the sheet.
    ASSERT_EQ(second.m_ColorKey, 0u);
    // The cast gives both pointers one type, without which the braced list has no element type to
    // deduce.
    for (Vexlet* v : {static_cast<Vexlet*>(&first), &second}) {
        ASSERT_EQ(v->InitShadow(1, 1, 50, 128), SDL_TRUE);
        EXPECT_EQ(v->m_Shadow->format->colorkey, 0x123456u);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(GetPixel(v->m_Shadow, x, y),
                          x == 2 && y == 1 ? v->m_ShadowValue : 0x123456u)
                    << x << "," << y;
    }
}

// A grey that maps to the key would vanish under it: the nearest grey of another value is cast.
TEST_F(Shadow, AGreyThatMapsToTheKeyIsMovedOffIt) {
    // The shade need not equal the key to collide with it: at 16 bits 3 loses its low bits in
    // every channel and maps to 0, and so does 7 at 15 bits, where green too has only five bits.
    const struct {
        int bpp;
        Uint8 key;  // a grey, as the key and the shade both
        Uint8 shade;
    } cases[] = {{32, 0, 0}, {32, 0x80, 0x80}, {24, 0xff, 0xff}, {16, 0, 0},
                 {16, 0, 3}, {15, 0, 7},       {8, 0x40, 0x40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.bpp << " bits, key grey " << int(c.key) << ", shade " << int(c.shade));
        SDL_Surface* sheet = MakeSurface(4, 4, c.bpp);
        const Uint32 key = SDL_MapRGB(sheet->format, c.key, c.key, c.key);
        Fill(sheet, key);
        // One pixel that differs from the key in a single bit is opaque, so it is the one that
        // shows the cast grey.
        PutPixel(sheet, 1, 2, key ^ 0x10);
        SheetSprite v(sheet, 4, 4);
        v.SetColorKey();
        ASSERT_EQ(v.InitShadow(0, 0, c.shade, 255), SDL_TRUE);
        const Uint32 cast = GetPixel(v.m_Shadow, 1, 2);
        EXPECT_NE(cast, key);
        // m_ShadowValue may have bits above the pixel's depth, which a stored pixel cannot hold,
        // so they are masked off first. The 32-bit case stands apart because shifting a 32-bit
        // value by 32 is undefined.
        EXPECT_EQ(cast,
                  v.m_ShadowValue & (c.bpp == 32 ? ~0u : (1u << (c.bpp == 15 ? 16 : c.bpp)) - 1));
        Uint8 r, g, b;
        SDL_GetRGB(cast, sheet->format, &r, &g, &b);
        // One step of a five-bit channel is about 8 in 0 to 255: shade 0 moved off a black key at
        // 16 bits may read back as 8, and no further.
        for (int channel : {r, g, b}) EXPECT_NEAR(channel, c.shade, 8);
        EXPECT_EQ(GetPixel(v.m_Shadow, 0, 0), key);
    }
}

TEST_F(Shadow, IsASnapshotOfKeyAndSheet) {
    SDL_Surface* sheet = MakeSurface(2, 1, 16);
    PutPixel(sheet, 0, 0, 0x1111);
    PutPixel(sheet, 1, 0, 0x2222);
    SheetSprite v(sheet, 2, 1);
    v.SetColorKey();
    ASSERT_EQ(v.InitShadow(0, 0, 60, 255), SDL_TRUE);
    PutPixel(sheet, 0, 0, 0x2222);
    // The top-left pixel is now 0x2222, so the sheet's key changes and both its pixels become
    // transparent. The shadow keeps the old key and shape until InitShadow runs again.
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
    // An 8-bit pixel is only an index, so the grey is read back through the shadow's own format,
    // which gives 200 only if its palette has the colours that the shade was mapped with.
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
    // The pointer serves only as a map key here; the surface it named has been released and must
    // not be read.
    EXPECT_EQ(spy::state().frees[shadow], 1);  // the replaced shadow is released
}

TEST_F(Shadow, FailedInitShadowKeepsTheEarlierShadow) {
    SDL_Surface* sheet = MakeSurface(4, 4, 32);
    Fill(sheet, 0x1234);
    SheetSprite v(sheet, 4, 4);
    ASSERT_EQ(v.InitShadow(2, 3, 100, 90), SDL_TRUE);
    SDL_Surface* earlier = v.m_Shadow;
    const Uint32 grey = v.m_ShadowValue;
    spy::state().failCreateRGB = true;
    // Each argument differs from the first call's, so a member written before the new surface
    // exists would show in the checks below.
    EXPECT_EQ(v.InitShadow(9, 9, 50, 10), SDL_FALSE);
    spy::Reset();
    EXPECT_EQ(v.m_Shadow, earlier);
    EXPECT_EQ(v.m_Shadowed, SDL_TRUE);
    EXPECT_EQ(v.m_ShadowOffsetX, 2);
    EXPECT_EQ(v.m_ShadowOffsetY, 3);
    EXPECT_EQ(v.m_ShadowAlpha, 90u);
    EXPECT_EQ(v.m_ShadowValue, grey);
    // The alpha is held twice, in the sprite and in the shadow's format, and both must keep the
    // earlier value.
    EXPECT_EQ(earlier->format->alpha, 90);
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
    // The failure below needs a sheet that must be locked: if it could be read directly, no lock
    // would be tried and both calls would succeed.
    ASSERT_TRUE(SDL_MUSTLOCK(sheet));
    SDL_Surface* shadow = v.m_Shadow;
    // The key read from the sheet would again be 0x00ff00, so a value that no pixel has is put
    // here to show whether the member was written.
    v.m_ColorKey = 5;
    spy::state().failLockAt = 1;
    v.SetColorKey();
    EXPECT_EQ(v.m_ColorKey, 5u);
    EXPECT_EQ(sheet->format->colorkey, 0x00ff00u);
    // The first failure brought the countdown to 0, so it has to be set again for InitShadow.
    spy::state().failLockAt = 1;
    EXPECT_EQ(v.InitShadow(7, 7, 10, 20), SDL_FALSE);
    EXPECT_EQ(v.m_Shadow, shadow);
    EXPECT_EQ(v.m_ShadowOffsetX, 0);
    // The refused locks were never counted as held, so an unlock after one of them would leave -1
    // and fail here.
    EXPECT_TRUE(spy::Balanced());
}

TEST_F(Shadow, AlphaOfTheSheetFromItsLowEightBits) {
    SDL_Surface* sheet = MakeSurface(2, 2, 32);
    SheetSprite v(sheet, 2, 2);
    v.SetAlphaValue(256);
    EXPECT_EQ(v.m_AlphaValue, 256u);
    // 256 is 0x100, whose low eight bits are 0: the sheet becomes fully transparent while the
    // member keeps the whole number. Likewise 0x1a0 leaves 0xa0.
    EXPECT_EQ(sheet->format->alpha, 0);
    EXPECT_TRUE(sheet->flags & SDL_SRCALPHA);
    v.SetAlphaValue(0x1a0);
    EXPECT_EQ(sheet->format->alpha, 0xa0);
}

TEST_F(Shadow, WithoutASheetNothingChanges) {
    Vexlet v;
    // A value other than the default shows that neither form of SetColorKey writes the member, not
    // even to clear it.
    v.m_ColorKey = 3;
    v.SetColorKey();
    v.SetColorKey(1, 2, 3);
    v.SetAlphaValue(77);
    EXPECT_EQ(v.m_ColorKey, 3u);
    // The alpha is not stored for later either: a sheet given to the sprite afterwards would not
    // find the 77 in this member.
    EXPECT_EQ(v.m_AlphaValue, 0u);
    EXPECT_EQ(v.InitShadow(4, 4, 200, 125), SDL_FALSE);
    EXPECT_EQ(v.m_Shadowed, SDL_FALSE);
    EXPECT_EQ(v.m_ShadowOffsetX, 0);
}

}  // namespace
