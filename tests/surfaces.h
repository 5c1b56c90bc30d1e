// Small helpers for tests: surfaces of any depth, raw pixel access, a sprite that adopts a
// surface as its own sheet, and SDL's start-up once per test binary.
#ifndef VEXLET_TEST_SURFACES_H
#define VEXLET_TEST_SURFACES_H

#include <SDL.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "Vexlet.h"

inline void PrintTo(const SDL_Rect& r, std::ostream* os) {
    *os << "{x " << r.x << ", y " << r.y << ", w " << r.w << ", h " << r.h << "}";
}

namespace testing_sdl {

// The depths the class knows, as the tests go through them (ByteOrder checks them against the
// library's depth table).
inline constexpr int kDepths[] = {8, 15, 16, 24, 32};
constexpr int kDepthCount = sizeof kDepths / sizeof kDepths[0];

// Colour masks of the usual layouts; 8 bits uses a palette.
inline SDL_Surface* MakeSurface(int w, int h, int bpp) {
    Uint32 r = 0, g = 0, b = 0;
    switch (bpp) {
    case 15: r = 0x7c00, g = 0x03e0, b = 0x001f; break;
    case 16: r = 0xf800, g = 0x07e0, b = 0x001f; break;
    case 24:
    case 32: r = 0xff0000, g = 0x00ff00, b = 0x0000ff; break;
    default: break;
    }
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bpp, r, g, b, 0);
    if (s && bpp == 8) {
        // A grey ramp, so that SDL_MapRGB finds a near grey for any shade.
        SDL_Color colors[256];
        for (int i = 0; i < 256; ++i) colors[i] = {Uint8(i), Uint8(i), Uint8(i), 0};
        SDL_SetColors(s, colors, 0, 256);
    }
    return s;
}

inline Uint8* PixelAddress(SDL_Surface* s, int x, int y) {
    return static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
}

inline Uint32 GetPixel(SDL_Surface* s, int x, int y) {
    const Uint8* p = PixelAddress(s, x, y);
    switch (s->format->BytesPerPixel) {
    case 1: return *p;
    case 2: {
        Uint16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3:  // three bytes in SDL's order: most significant first on a big-endian host
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) return Uint32(p[0]) << 16 | p[1] << 8 | p[2];
        return p[0] | (p[1] << 8) | (Uint32(p[2]) << 16);
    default: {
        Uint32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

inline void PutPixel(SDL_Surface* s, int x, int y, Uint32 v) {
    Uint8* p = PixelAddress(s, x, y);
    switch (s->format->BytesPerPixel) {
    case 1: *p = Uint8(v); break;
    case 2: {
        Uint16 w = Uint16(v);
        std::memcpy(p, &w, 2);
        break;
    }
    case 3:
        for (int i = 0; i < 3; ++i)
            p[i] = Uint8(v >> (SDL_BYTEORDER == SDL_BIG_ENDIAN ? 16 - 8 * i : 8 * i));
        break;
    default: std::memcpy(p, &v, 4); break;
    }
}

inline void Fill(SDL_Surface* s, Uint32 v) {
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) PutPixel(s, x, y, v);
}

inline void FillRect(SDL_Surface* s, int x0, int y0, int w, int h, Uint32 v) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) PutPixel(s, x, y, v);
}

// A sprite given a surface of the test's as its sheet, without going through a file, so that tests
// can make sheets of any depth and layout. As for any caller that assigns m_Surface, the surface
// stays the caller's: this helper frees it when it goes.
class SheetSprite : public Vexlet {
public:
    SheetSprite(SDL_Surface* sheet, int w, int h) : m_given(sheet) {
        m_Surface = sheet;
        m_PixelWidth = sheet->w;
        m_PixelHeight = sheet->h;
        m_BlockWidth = w;
        m_BlockHeight = h;
    }
    ~SheetSprite() override { SDL_FreeSurface(m_given); }
    SheetSprite(const SheetSprite&) = delete;
    SheetSprite& operator=(const SheetSprite&) = delete;

private:
    SDL_Surface* m_given;
};

// A sheet of 8 x 3 cells of n x n for the benchmarks: in each cell a car-like ellipse of
// half-axes rx n and ry n, in two colours, on the key magenta (255, 0, 255).
inline SDL_Surface* MakeEllipseSheet(int n, int bpp, double rx, double ry) {
    SDL_Surface* sheet = MakeSurface(8 * n, 3 * n, bpp);
    const Uint32 key = SDL_MapRGB(sheet->format, 255, 0, 255);
    const Uint32 body = SDL_MapRGB(sheet->format, 200, 30, 30);
    const Uint32 glass = SDL_MapRGB(sheet->format, 120, 160, 230);
    for (int y = 0; y < sheet->h; ++y)
        for (int x = 0; x < sheet->w; ++x) {
            const double dx = (x % n - n / 2 + 0.5) / (rx * n);
            const double dy = (y % n - n / 2 + 0.5) / (ry * n);
            const double r = dx * dx + dy * dy;
            PutPixel(sheet, x, y, r < 0.25 ? glass : r < 1.0 ? body : key);
        }
    return sheet;
}

// A keyed 32 x 32 sheet at 16 bits of one disc, masked, for the groups' benchmarks.
inline std::unique_ptr<SheetSprite> MakeDiscSprite() {
    SDL_Surface* s = MakeSurface(32, 32, 16);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            PutPixel(s, x, y, (x - 16) * (x - 16) + (y - 16) * (y - 16) < 200 ? 0x1234 : 0xf81f);
    s->format->colorkey = 0xf81f;
    auto sprite = std::make_unique<SheetSprite>(s, 32, 32);
    sprite->BuildMask();
    return sprite;
}

// A sprite's m_TileCreated, which is protected.
inline SDL_bool OwnsSheet(const Vexlet& v) {
    struct Peek : Vexlet {
        static SDL_bool Of(const Vexlet& v) { return v.*(&Peek::m_TileCreated); }
    };
    return Peek::Of(v);
}

// Sets a software video mode, which Create needs to convert sheets.
inline SDL_Surface* SetVideoDepth(int bpp) { return SDL_SetVideoMode(64, 64, bpp, SDL_SWSURFACE); }

// A file name in a scratch directory of this test binary.
std::string ScratchPath(const std::string& name);
// Removes that directory and all it holds.
void RemoveScratch();

}  // namespace testing_sdl

#endif
