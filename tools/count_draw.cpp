// The scene scripts/count-draw counts instructions of: Draw of a car-like frame with its shadow at
// 64 places of a 640 x 480 software screen, first without a mask (SDL's two blits), then with one
// (the class's painter), each run of 64 draws between two calls of CountMark.
//   count_draw BITS FRAME ALPHA   (16 or 32, the frame's side in pixels, the shadow's alpha)
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "Vexlet.h"

// qemu's count starts and stops at each run of this function's block, found by its name in the
// log; callgrind's counts inside Blitted or Painted through --toggle-collect.
extern "C" __attribute__((noinline)) void CountMark() { __asm__ volatile("" ::: "memory"); }

namespace {

// A sprite drawing a sheet of the program's own, 8 x 3 frames of n x n pixels.
class Car : public Vexlet {
public:
    Car(SDL_Surface* sheet, int n) {
        m_Surface = sheet;
        m_PixelWidth = sheet->w;
        m_PixelHeight = sheet->h;
        m_BlockWidth = m_BlockHeight = n;
    }
    ~Car() override {
        SDL_FreeSurface(m_Surface);
        m_Surface = nullptr;
    }
    Car(const Car&) = delete;
    Car& operator=(const Car&) = delete;
};

SDL_Surface* MakeSurface(int w, int h, int bpp) {
    return bpp == 16 ? SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xf800, 0x07e0, 0x001f, 0)
                     : SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xff0000, 0xff00, 0xff, 0);
}

void Put(SDL_Surface* s, int x, int y, Uint32 v) {
    Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    if (s->format->BytesPerPixel == 2)
        *reinterpret_cast<Uint16*>(p) = Uint16(v);
    else
        *reinterpret_cast<Uint32*>(p) = v;
}

struct Place {
    float x, y;
};

void Draws(Car& car, SDL_Surface* screen, const Place* places) {
    CountMark();
    for (int i = 0; i < 64; ++i) {
        car.SetPos(places[i].x, places[i].y);
        car.Draw(screen, 0, 0);
    }
    CountMark();
}

extern "C" __attribute__((noinline)) void Blitted(Car& car, SDL_Surface* s, const Place* p) {
    Draws(car, s, p);
}
extern "C" __attribute__((noinline)) void Painted(Car& car, SDL_Surface* s, const Place* p) {
    Draws(car, s, p);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: count_draw 16|32 FRAME ALPHA\n");
        return 2;
    }
    const int bpp = std::atoi(argv[1]), n = std::atoi(argv[2]), alpha = std::atoi(argv[3]);
    if ((bpp != 16 && bpp != 32) || n < 8 || n > 128 || alpha < 1 || alpha > 254) return 2;
    if (SDL_Init(0) != 0) return 1;
    SDL_Surface* screen = MakeSurface(640, 480, bpp);
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 40, 120, 40));
    SDL_Surface* sheet = MakeSurface(8 * n, 3 * n, bpp);
    const Uint32 key = SDL_MapRGB(sheet->format, 255, 0, 255);
    const Uint32 body = SDL_MapRGB(sheet->format, 200, 30, 30);
    const Uint32 glass = SDL_MapRGB(sheet->format, 120, 160, 230);
    for (int y = 0; y < sheet->h; ++y)
        for (int x = 0; x < sheet->w; ++x) {
            // An ellipse of half-axes 0.46 n and 0.43 n: about 62 % of the cell.
            const double dx = (x % n - n / 2 + 0.5) / (0.46 * n);
            const double dy = (y % n - n / 2 + 0.5) / (0.43 * n);
            const double r = dx * dx + dy * dy;
            Put(sheet, x, y, r < 0.25 ? glass : r < 1.0 ? body : key);
        }
    Car car(sheet, n);
    car.SetColorKey(255, 0, 255);
    if (!car.InitShadow(4, 4, 96, Uint32(alpha))) return 1;
    car.m_Frame = 9;
    Place places[64];
    std::mt19937 rng(5);
    for (Place& p : places)
        p = {float(rng() % unsigned(640 - n - 4)), float(rng() % unsigned(480 - n - 4))};
    Blitted(car, screen, places);
    if (!car.BuildMask()) return 1;
    Painted(car, screen, places);
    SDL_FreeSurface(screen);
    SDL_Quit();
    return 0;
}
