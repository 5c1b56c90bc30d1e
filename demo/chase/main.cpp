// The chase example: click where your car should go. It steers there and stops short of anything
// its pixels would touch, as do four computer cars driving round the road. D saves the picture as
// "Chase.bmp"; Escape or closing the window quits. Usage: vexlet_chase [--seed N]
#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chase.h"

namespace {

int Problem() {
    std::fprintf(stderr, "Problem: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
}

// The seed of the computer cars' waypoints: 1 unless --seed N gives another.
bool ReadSeed(int argc, char** argv, unsigned* seed) {
    *seed = 1;
    if (argc == 1) return true;
    if (argc != 3 || std::strcmp(argv[1], "--seed") != 0) return false;
    char* end = nullptr;
    const unsigned long n = std::strtoul(argv[2], &end, 10);
    if (*argv[2] == '\0' || *argv[2] == '-' || *end != '\0' || n > 0xffffffffUL) return false;
    *seed = static_cast<unsigned>(n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned seed;
    if (!ReadSeed(argc, argv, &seed)) {
        std::fprintf(stderr, "usage: %s [--seed N]\n", argv[0]);
        return 2;
    }
    // The caption holds a dash beyond ASCII: X takes a UTF-8 title only under a UTF-8 locale.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return Problem();
    SDL_Surface* screen =
        SDL_SetVideoMode(chase::kWidth, chase::kHeight, 16, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (!screen) return Problem();
    {
        // The sheets are loaded after the video mode, which they are converted to, and the game
        // goes before SDL_Quit, which would take its surfaces with it.
        chase::Chase game(seed);
        if (!game.Load()) return Problem();
        while (game.Frame(screen))
            SDL_Delay(2);  // a breath between pictures, for the rest of the machine
    }
    SDL_Quit();
    return 0;
}
