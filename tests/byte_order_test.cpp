// 24-bit sheets with a key whose three bytes all differ, written by SDL itself, so that the test
// holds on either byte order: SDL stores such a pixel most significant byte first on a big-endian
// host, and the class must read and write it the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "Vexlet.h"
#include "base/depth.h"
#include "random_sprites.h"
#include "surfaces.h"

using namespace testing_sdl;

namespace {

// A 24-bit sheet keyed (0x10, 0x20, 0x30) by SDL's own fill, with an opaque square of SDL's own
// orange at (x, y).
SDL_Surface* Sheet(int w, int h, int x, int y, int side) {
    SDL_Surface* s = MakeSurface(w, h, 24);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0x10, 0x20, 0x30));
    SDL_Rect square = {Sint16(x), Sint16(y), Uint16(side), Uint16(side)};
    SDL_FillRect(s, &square, SDL_MapRGB(s->format, 0xf0, 0x80, 0x08));
    return s;
}

bool SameBytes(SDL_Surface* a, int ax, int ay, SDL_Surface* b, int bx, int by) {
    return std::memcmp(PixelAddress(a, ax, ay), PixelAddress(b, bx, by), 3) == 0;
}

TEST(ByteOrder, KeyFromTheTopLeftIsTheValueSdlMaps) {
    SheetSprite v(Sheet(8, 8, 2, 2, 3), 8, 8);
    v.SetColorKey();
    const Uint32 key = SDL_MapRGB(v.m_Surface->format, 0x10, 0x20, 0x30);
    EXPECT_EQ(v.m_ColorKey, key);
    EXPECT_EQ(v.m_Surface->format->colorkey, key);
}

// Keyed by the colour, as SDL maps it, so that the key's value and the pixels' bytes must agree.
TEST(ByteOrder, ShadowKeepsTheKeyAndCastsTheGrey) {
    SheetSprite v(Sheet(8, 8, 2, 2, 3), 8, 8);
    v.SetColorKey(0x10, 0x20, 0x30);
    ASSERT_EQ(v.InitShadow(1, 1, 0x60, 128), SDL_TRUE);
    SDL_Surface* grey = MakeSurface(1, 1, 24);
    SDL_FillRect(grey, nullptr, v.m_ShadowValue);  // the grey as SDL writes it
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool square = x >= 2 && x < 5 && y >= 2 && y < 5;
            if (square) {
                EXPECT_TRUE(SameBytes(v.m_Shadow, x, y, grey, 0, 0)) << x << "," << y;
            } else {
                EXPECT_TRUE(SameBytes(v.m_Shadow, x, y, v.m_Surface, x, y)) << x << "," << y;
            }
        }
    SDL_FreeSurface(grey);
}

TEST(ByteOrder, DrawKeysOutTheKeyAndShadowsOnlyTheSquare) {
    SheetSprite v(Sheet(8, 8, 2, 2, 3), 8, 8);
    v.SetColorKey();
    ASSERT_EQ(v.InitShadow(1, 1, 0x60, 255), SDL_TRUE);
    SDL_Surface* target = MakeSurface(16, 16, 32);
    const Uint32 background = SDL_MapRGB(target->format, 0, 0, 0xff);
    SDL_FillRect(target, nullptr, background);
    v.SetPos(4.0f, 4.0f);
    v.Draw(target, 0, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool square = x >= 6 && x < 9 && y >= 6 && y < 9;
            const bool shadow = x >= 7 && x < 10 && y >= 7 && y < 10;
            Uint8 r, g, b;
            SDL_GetRGB(GetPixel(target, x, y), target->format, &r, &g, &b);
            if (square) {
                EXPECT_EQ(r, 0xf0) << x << "," << y;
                EXPECT_EQ(g, 0x80) << x << "," << y;
            } else if (shadow) {
                EXPECT_NEAR(r, 0x60, 2) << x << "," << y;
                EXPECT_NEAR(b, 0x60, 2) << x << "," << y;
            } else {
                EXPECT_EQ(GetPixel(target, x, y), background) << x << "," << y;
            }
        }
    SDL_FreeSurface(target);
}

// Squares that miss each other are no hit; squares that overlap in 2 x 3 pixels are, with masks
// and without.
TEST(ByteOrder, PixelTestsSeeOnlyTheSquares) {
    SheetSprite a(Sheet(8, 8, 1, 1, 3), 8, 8);
    SheetSprite b(Sheet(8, 8, 4, 4, 3), 8, 8);
    a.SetColorKey(0x10, 0x20, 0x30);
    b.SetColorKey(0x10, 0x20, 0x30);
    for (bool masks : {false, true}) {
        SCOPED_TRACE(masks ? "masks" : "scan");
        if (masks) {
            ASSERT_EQ(a.BuildMask(), SDL_TRUE);
            ASSERT_EQ(b.BuildMask(), SDL_TRUE);
        }
        b.SetPos(0.0f, 0.0f);
        EXPECT_EQ(a.SpriteHitPixel(&b), SDL_FALSE);
        EXPECT_EQ(a.SpriteHitArea(&b), 0);
        b.SetPos(-2.0f, -3.0f);  // b's square over a's columns 2..3 and rows 1..3
        EXPECT_EQ(a.SpriteHitPixel(&b), SDL_TRUE);
        EXPECT_EQ(b.SpriteHitArea(&a), 6);
        POINT p;
        ASSERT_EQ(a.SpriteHitPoint(&b, &p), SDL_TRUE);
        EXPECT_EQ(p.x, 2);
        EXPECT_EQ(p.y, 1);
    }
}

// The depth table's facts for each depth SDL makes: the bytes of its pixels, the bits of a key they
// can hold, and a pixel read and written with the bytes SDL's own fill gives it.
TEST(ByteOrder, TheDepthTableReadsAndWritesAsSdlDoes) {
    ASSERT_EQ(std::size(vexlet_depth::kDepths), std::size(testing_sdl::kDepths));
    for (size_t i = 0; i < std::size(testing_sdl::kDepths); ++i)
        EXPECT_EQ(vexlet_depth::kDepths[i].bitsPerPixel, testing_sdl::kDepths[i]);
    for (int bpp : testing_sdl::kDepths) {
        SCOPED_TRACE(::testing::Message() << bpp << " bits");
        const vexlet_depth::Depth* d = vexlet_depth::Find(bpp);
        ASSERT_NE(d, nullptr);
        SDL_Surface* s = MakeSurface(2, 1, bpp);
        EXPECT_EQ(d->bytes, s->format->BytesPerPixel);
        EXPECT_EQ(vexlet_depth::BytesPerPixel(bpp), d->bytes);
        EXPECT_EQ(d->keyBits, ValueMask(bpp));
        const Uint32 v = 0x9a5b3c7du & d->keyBits;  // every byte different
        SDL_FillRect(s, nullptr, v);
        EXPECT_EQ(d->read(PixelAddress(s, 1, 0)), v);
        Uint8 written[4] = {};
        d->write(written, v | ~d->keyBits);  // the bits it cannot hold are dropped
        EXPECT_EQ(std::memcmp(written, PixelAddress(s, 1, 0), d->bytes), 0);
        EXPECT_TRUE(d->KeyFits(v));
        EXPECT_EQ(d->KeyFits(v | 0x1000000u), bpp == 32);
        EXPECT_EQ(d->KeyFits(d->keyBits + 1u), bpp == 32);  // the lowest bit past the pixel's
        SDL_FreeSurface(s);
    }
    for (int bpp : {0, 1, 4, 12, 17, 31, 33, -8}) {
        EXPECT_EQ(vexlet_depth::Find(bpp), nullptr) << bpp;
        EXPECT_EQ(vexlet_depth::BytesPerPixel(bpp), 0u) << bpp;
    }
}

}  // namespace
