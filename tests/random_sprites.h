// Keyed sheets, and random sprites on them, for the tests that check the pixel tests against
// brute force.
#ifndef VEXLET_TEST_RANDOM_SPRITES_H
#define VEXLET_TEST_RANDOM_SPRITES_H

#include <SDL.h>

#include <random>

#include "surfaces.h"

namespace testing_sdl {

// A sheet of the given depth filled with its key, the key installed in its format.
inline SDL_Surface* KeyedSheet(int w, int h, int bpp, Uint32 key) {
    SDL_Surface* s = MakeSurface(w, h, bpp);
    Fill(s, key);
    s->format->colorkey = key;
    return s;
}

// The bits of a pixel value at the depth; 15-bit pixels are stored in 16.
inline Uint32 ValueMask(int bpp) {
    return bpp == 32 ? 0xffffffffu : (1u << (bpp == 15 ? 16 : bpp)) - 1;
}

// What the random sprites may be, besides frames of 1 to 40 x 1 to 24 pixels.
struct SpriteShapes {
    int wideOneIn = 0;     // one sprite in this many has a frame 100 to 150 x 1 to 40 (0: none)
    int maxRows = 3;       // rows of frames in the sheet, at least one
    bool oddKeys = false;  // one 16- or 24-bit sheet in ten has a key with bits its pixels lack
};

// Random sprites from one seed: a sheet of one to three frames per row (and a few columns to
// spare), a random key, key and other values in a random proportion, half of the others one bit
// away from the key so that every byte of a pixel must be compared, and a random frame of it.
class RandomSprites {
public:
    explicit RandomSprites(unsigned seed, SpriteShapes shapes = {})
        : m_rng(seed), m_shapes(shapes) {}

    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    Uint32 Bits() { return static_cast<Uint32>(m_rng()); }

    // A sprite at (0, 0) that owns its sheet; the caller deletes it.
    SheetSprite* Sprite(int bpp) {
        const bool wide = m_shapes.wideOneIn > 0 && Uniform(0, m_shapes.wideOneIn - 1) == 0;
        const int w = wide ? Uniform(100, 150) : Uniform(1, 40), h = Uniform(1, wide ? 40 : 24);
        const int perRow = Uniform(1, 3), rows = Uniform(1, m_shapes.maxRows);
        const Uint32 key = Bits() & ValueMask(bpp);
        SDL_Surface* s = KeyedSheet(w * perRow + Uniform(0, 5), h * rows, bpp, key);
        const int density = Uniform(0, 100);
        const int bits = bpp == 15 ? 16 : bpp;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                if (Uniform(0, 99) < density / 2)
                    PutPixel(s, x, y, Uniform(0, 1) ? Bits() : key ^ (1u << Uniform(0, bits - 1)));
        if (m_shapes.oddKeys) {
            if (bpp == 24 && Uniform(0, 9) == 0) s->format->colorkey |= 0x01000000;  // matches none
            if (bpp == 16 && Uniform(0, 9) == 0) s->format->colorkey |= 0xabcd0000;  // also none
        }
        auto* v = new SheetSprite(s, w, h);
        v->m_Frame = Uniform(0, perRow * rows - 1);
        return v;
    }

private:
    std::mt19937 m_rng;
    SpriteShapes m_shapes;
};

}  // namespace testing_sdl

#endif
